/*
 * Starts the non-GUI tests: gtest flags, bus redirect, then one QCoreApplication for the run.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::leaveTheUsersSessionBus();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

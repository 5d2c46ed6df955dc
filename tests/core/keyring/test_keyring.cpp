// The keyring where none answers: no session bus at all, and a Secret Service that never replies.
#include "core/keyring/Keyring.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Takes every call to the Secret Service and answers none.
class SilentSecrets : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override {
        ++calls;
        return true;
    }
    int calls = 0;
};

// Each operation of an unavailable keyring answers at once, without an entry.
void expectGivenUp(Keyring& keyring) {
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(keyring.available());
    EXPECT_EQ(keyring.password(QStringLiteral("ftp://a@b:21")), std::nullopt);
    EXPECT_FALSE(keyring.setPassword(QStringLiteral("ftp://a@b:21"), QStringLiteral("x")));
    EXPECT_FALSE(keyring.removePassword(QStringLiteral("ftp://a@b:21")));
    EXPECT_LT(clock.elapsed(), 100);
}

} // namespace

// The test main gives the program a session bus that does not exist: the first call fails at once and
// says so once.
TEST(Keyring, WithoutASessionBusTheFirstCallFailsAndSaysSoOnce) {
    Keyring keyring(QStringLiteral("QeltoTest"));
    QSignalSpy unavailable(&keyring, &Keyring::unavailable);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(keyring.setPassword(QStringLiteral("ftp://a@b:21"), QStringLiteral("x")));
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_EQ(unavailable.count(), 1);
    EXPECT_FALSE(unavailable.at(0).at(0).toString().isEmpty());
    expectGivenUp(keyring);
    EXPECT_EQ(unavailable.count(), 1);
}

// A Secret Service that takes calls and never answers holds a call for the timeout only.
TEST(Keyring, ASilentSecretServiceHoldsACallForTheTimeoutOnly) {
    ASSERT_TRUE(testsupport::PrivateBus::available()) << "dbus-daemon is not installed (scripts/test installs it)";
    testsupport::PrivateBus bus({QStringLiteral("silent-secrets")});
    const QString address = bus.start();
    ASSERT_FALSE(address.isEmpty());
    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("silent-secrets"));
    SilentSecrets silent;
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), &silent,
                                              QDBusConnection::SubPath));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.secrets")));
    // The keyring's first call in this program reaches this bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

    Keyring keyring(QStringLiteral("QeltoTest"));
    keyring.setTimeout(500);
    QSignalSpy unavailable(&keyring, &Keyring::unavailable);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(keyring.password(QStringLiteral("ftp://a@b:21")), std::nullopt);
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_GT(silent.calls, 0);
    ASSERT_EQ(unavailable.count(), 1);
    EXPECT_TRUE(unavailable.at(0).at(0).toString().contains(QStringLiteral("did not answer")))
        << unavailable.at(0).at(0).toString().toStdString();
    expectGivenUp(keyring);
    EXPECT_EQ(unavailable.count(), 1);
}

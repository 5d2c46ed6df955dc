// The desktop note at the end of a long job, sent to a stand-in notification service on a private bus.
#include "gui/jobqueue/DesktopNotice.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <gtest/gtest.h>

namespace {

// Answers Notify as a notification server would, and keeps the calls.
class FakeNotifications : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != u"org.freedesktop.Notifications" || message.member() != u"Notify") return false;
        calls << message.arguments();
        connection.send(message.createReply(QVariant::fromValue(uint(calls.size()))));
        return true;
    }
    QList<QVariantList> calls;
};

} // namespace

TEST(DesktopNotice, GoesToTheNotificationServiceOnlyWhenOneRuns) {
    if (!testsupport::PrivateBus::available()) GTEST_SKIP() << "no dbus-daemon";
    // The private connections are closed however the test ends; the bus goes last.
    testsupport::PrivateBus bus({QStringLiteral("notice-client"), QStringLiteral("notice-service")});
    const QString address = bus.start();
    ASSERT_FALSE(address.isEmpty());
    {
        QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("notice-client"));
        ASSERT_TRUE(client.isConnected()) << address.toStdString();
        // No service: nothing is sent.
        EXPECT_FALSE(notifyDesktop(QStringLiteral("Qelto"), QStringLiteral("nobody hears this"), client));

        QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("notice-service"));
        FakeNotifications fake;
        ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &fake));
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
        EXPECT_TRUE(notifyDesktop(QStringLiteral("Qelto"), QStringLiteral("Download finished: 1 file"), client));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !fake.calls.isEmpty(); }));
        const QVariantList& call = fake.calls.first();
        ASSERT_EQ(call.size(), 8);
        EXPECT_EQ(call[0].toString(), QStringLiteral("Qelto"));
        EXPECT_EQ(call[3].toString(), QStringLiteral("Qelto"));
        EXPECT_EQ(call[4].toString(), QStringLiteral("Download finished: 1 file"));
        EXPECT_EQ(call[7].toInt(), -1);
        // A server's text in the body stays text: the service reads the body as markup.
        fake.calls.clear();
        EXPECT_TRUE(notifyDesktop(QStringLiteral("Qelto"), QStringLiteral("550 <a href=\"x\">b&c</a>"), client));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !fake.calls.isEmpty(); }));
        EXPECT_EQ(fake.calls.first()[4].toString(), QStringLiteral("550 &lt;a href=&quot;x&quot;&gt;b&amp;c&lt;/a&gt;"));
        service.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
}

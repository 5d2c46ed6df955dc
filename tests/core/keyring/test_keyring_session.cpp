// The keyring against a real Secret Service: gnome-keyring-daemon in a private D-Bus session
// (fixtures/keyring_session.py), unlocked for the test.
#include "core/keyring/Keyring.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The Secret Service's own answer: the items it holds for the key, unlocked.
int itemsInTheService(const QString& service, const QString& key) {
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    QMap<QString, QString> attributes{{QStringLiteral("server"), service}, {QStringLiteral("user"), key}};
    search << QVariant::fromValue(attributes);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(search);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return -1;
    return int(qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0)).size());
}

} // namespace

TEST(KeyringSession, PasswordsRoundTripThroughTheSecretService) {
    ASSERT_EQ(qgetenv("QELTO_KEYRING_SESSION"), QByteArray("1")) << "run through fixtures/keyring_session.py";
    const QString key = QStringLiteral("ftp://al%40ice@ftp.example.com:2121");
    const QString password = QStringLiteral("pä$$ wörd: \"€\" 🙂");
    {
        Keyring keyring(QStringLiteral("QeltoTest"));
        QSignalSpy unavailable(&keyring, &Keyring::unavailable);
        EXPECT_EQ(keyring.password(key), std::nullopt);
        EXPECT_TRUE(keyring.available());
        EXPECT_TRUE(keyring.setPassword(key, QStringLiteral("first")));
        EXPECT_TRUE(keyring.setPassword(key, password));
        EXPECT_TRUE(keyring.setPassword(QStringLiteral("proxy"), QStringLiteral("proxy secret")));
        EXPECT_EQ(unavailable.count(), 0);
    }
    EXPECT_EQ(itemsInTheService(QStringLiteral("QeltoTest"), key), 1);

    // A keyring object of a later run reads what an earlier one kept.
    Keyring later(QStringLiteral("QeltoTest"));
    EXPECT_EQ(later.password(key), password);
    EXPECT_EQ(later.password(QStringLiteral("proxy")), QStringLiteral("proxy secret"));
    // Another program's service name keeps its own entries.
    Keyring other(QStringLiteral("QeltoOther"));
    EXPECT_EQ(other.password(key), std::nullopt);

    EXPECT_TRUE(later.removePassword(key));
    EXPECT_EQ(later.password(key), std::nullopt);
    EXPECT_EQ(itemsInTheService(QStringLiteral("QeltoTest"), key), 0);
    EXPECT_TRUE(later.removePassword(key));
    EXPECT_TRUE(later.available());
}

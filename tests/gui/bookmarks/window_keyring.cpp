// Bookmark and proxy passwords in a real keyring (gnome-keyring-daemon in a private D-Bus session,
// fixtures/keyring_session.py), across a restart of the window with the same XDG folders.
#include "core/tables/Schemas.h"
#include "core/tables/Table.h"
#include "core/tables/TableStorage.h"
#include "support/BrowseFixture.h"
#include "ui_MyMenu.h"

#include <QDirIterator>

namespace {

class KeyringWindowTest : public BrowseTest {
protected:
    TTable& table() const { return *window->tables().FTPServers; }

    // The Password column of the table file, one entry per bookmark.
    QStringList filePasswords() const {
        QStringList out;
        for (const auto& record : readTableFile(QStringLiteral("FTPServers"), systemFile(QStringLiteral("FTPServers.XML")),
                                                ftpServersSchema()))
            out << record[5].toString();
        return out;
    }

    // Whether any file below the XDG config folder holds `text`.
    static bool configHolds(const QByteArray& text) {
        QDirIterator files(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text)) return true;
        }
        return false;
    }
};

} // namespace

TEST_F(KeyringWindowTest, PasswordsComeBackFromTheKeyringAfterARestart) {
    ASSERT_EQ(qgetenv("QELTO_KEYRING_SESSION"), QByteArray("1")) << "run through fixtures/keyring_session.py";
    startServer();
    {
        TMyMenuForm& w = openWindow();
        auto* ui = w.ui();
        // The shipped bookmark, as an older file holds it: its password in the column until the save.
        ASSERT_EQ(filePasswords(), QStringList{QStringLiteral("demo")});
        ui->RzBmpButton28->click();
        ui->SBE001->setText(QStringLiteral("mine"));
        ui->SBE002->setText(QStringLiteral("127.0.0.1"));
        ui->SBE003->setText(QStringLiteral("demo"));
        ui->SBE004->setText(QStringLiteral("demo"));
        ui->RzEdit1->setText(QString::number(server->port()));
        ui->RzBmpButton26->click();
        ui->ProxyEdit003->setText(QStringLiteral("proxy secret"));
        ui->ProxyEdit004->setCurrentIndex(2); // "None": the connects below go straight to the server
        ui->ApplayProxy->click();
        EXPECT_FALSE(ui->DebugEdit->toPlainText().contains(QStringLiteral("No keyring")));
        closeWindow();
    }
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(filePasswords(), (QStringList{QString(), QString()}));
    EXPECT_FALSE(configHolds("proxy secret"));

    TMyMenuForm& w = openWindow();
    auto* ui = w.ui();
    ASSERT_EQ(table().recordCount(), 2);
    EXPECT_EQ(ui->ProxyEdit003->text(), QStringLiteral("proxy secret"));
    ui->ServersTable->selectRow(1);
    EXPECT_EQ(ui->SBE004->text(), QStringLiteral("demo"));
    EXPECT_EQ(ui->FTPE003->text(), QStringLiteral("demo"));
    ui->EB001->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(showsConnected());
    EXPECT_EQ(w.browsingSession().ftp().port(), server->port());
    ui->EB002->click();

    // A password cleared in the editor stays cleared after the next restart.
    ui->SBE004->clear();
    ui->RzBmpButton26->click();
    closeWindow();
    openWindow();
    window->ui()->ServersTable->selectRow(1);
    EXPECT_EQ(window->ui()->SBE004->text(), QString());
    window->ui()->ServersTable->selectRow(0);
    EXPECT_EQ(window->ui()->SBE004->text(), QStringLiteral("demo"));
    EXPECT_EQ(filePasswords(), (QStringList{QString(), QString()}));

    // "Restore defaults" forgets the proxy's password too: it does not come back at the next start.
    EXPECT_EQ(window->ui()->ProxyEdit003->text(), QStringLiteral("proxy secret"));
    window->ui()->RestoreDefaults->click();
    closeWindow();
    openWindow();
    EXPECT_EQ(window->ui()->ProxyEdit003->text(), QString());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

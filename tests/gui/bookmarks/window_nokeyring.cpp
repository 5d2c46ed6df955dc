// Without a keyring (the test programs have no session bus): passwords stay in the table file, the
// protocol log says so once, and nothing fails.
#include "core/tables/Schemas.h"
#include "core/tables/Table.h"
#include "core/tables/TableStorage.h"
#include "support/BrowseFixture.h"
#include "ui_MyMenu.h"

TEST_F(BrowseTest, WithoutAKeyringPasswordsStayInTheTableFileAndTheLogSaysSoOnce) {
    startServer();
    auto filePasswords = [this] {
        QStringList out;
        for (const auto& record : readTableFile(QStringLiteral("FTPServers"), systemFile(QStringLiteral("FTPServers.XML")),
                                                ftpServersSchema()))
            out << record[5].toString();
        return out;
    };
    {
        TMyMenuForm& w = openWindow();
        auto* ui = w.ui();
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
        ui->RzBmpButton18->click(); // Refresh: the table is saved and read again
        EXPECT_EQ(ui->DebugEdit->toPlainText().count(QStringLiteral("No keyring")), 1) << ui->DebugEdit->toPlainText().toStdString();
        closeWindow();
    }
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(filePasswords(), (QStringList{QStringLiteral("demo"), QStringLiteral("demo")}));

    TMyMenuForm& w = openWindow();
    w.ui()->ServersTable->selectRow(1);
    EXPECT_EQ(w.ui()->FTPE003->text(), QStringLiteral("demo"));
    w.ui()->EB001->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(showsConnected());
}

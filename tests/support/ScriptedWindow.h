/*
 * Builds the exact conversations a scripted FTP server plays to window tests, as step texts where
 * "C" is a line the client must send and "S" a server reply; the other step letters belong to the
 * scripted server. `loginScript`, `listingPass` and `fact` produce pieces that
 * `ListingTest::connectTo` joins in order: login, two listing passes, a PWD, then the test's own
 * tail. `connectScript` starts the server on that script and presses connect, and `column`,
 * `listImages` and `txtIcon` read back what the window shows.
 */
#pragma once

// Window tests against the scripted server: exact conversations of the browsing connection.

#include "core/browse/RemoteListing.h"
#include "core/tables/Table.h"
#include "support/FtpTestSupport.h"
#include "support/WindowFixture.h"
#include "ui_MyMenu.h"

#include <functional>

namespace scripted {

inline QStringList loginScript() {
    return {QStringLiteral("S 220 scripted"),  QStringLiteral("C HOST [127.0.0.1]"),
            QStringLiteral("S 500 no"),        QStringLiteral("C USER demo"),
            QStringLiteral("S 331 password"),  QStringLiteral("C PASS demo"),
            QStringLiteral("S 230 in"),        QStringLiteral("C FEAT"),
            QStringLiteral("S 211-Features:"), QStringLiteral("S  MLSD"),
            QStringLiteral("S 211 End"),       QStringLiteral("C TYPE I"),
            QStringLiteral("S 200 ok"),        QStringLiteral("C SYST"),
            QStringLiteral("S 215 UNIX"),      QStringLiteral("C TYPE I"),
            QStringLiteral("S 200 ok")};
}

// One pass of the refresh: CWD, MLSD over a passive data connection, PWD.
inline QStringList listingPass(const QStringList& mlsdLines, const QString& folder = QStringLiteral("/")) {
    // `folder` appears twice, in the CWD and quoted in the PWD reply, so a pass for "/pub" expects
    // CWD /pub and answers 257 "/pub".
    QStringList steps{QStringLiteral("C CWD ") + folder,
                      QStringLiteral("S 250 ok"),
                      QStringLiteral("L"),
                      QStringLiteral("C PASV"),
                      QStringLiteral("S 227 Entering Passive Mode ({pasv})"),
                      QStringLiteral("C MLSD"),
                      QStringLiteral("S 150 listing"),
                      QStringLiteral("A")};
    // The line end is written as backslash escapes inside the step text, not as raw bytes.
    for (const QString& line : mlsdLines)
        steps << QStringLiteral("D ") + line + QStringLiteral("\\r\\n");
    steps << QStringLiteral("DX") << QStringLiteral("S 226 done") << QStringLiteral("C PWD")
          << QStringLiteral("S 257 \"") + folder + QStringLiteral("\"");
    return steps;
}

// For example fact("file", "a.txt", 10) gives "type=file;size=10;modify=20240102030405; a.txt".
inline QString fact(const char* type, const char* name, int size = 0, const char* modify = "20240102030405") {
    // The last arg call fills %3 and %4 together.
    return QStringLiteral("type=%1;size=%2;modify=%3; %4")
        .arg(QLatin1String(type))
        .arg(size)
        .arg(QLatin1String(modify), QLatin1String(name));
}

} // namespace scripted

class ListingTest : public WindowTest {
protected:
    // Connects to a scripted server that logs in, answers the two passes of the first listing and then
    // plays `after`.
    void connectTo(const QStringList& mlsdLines, const QStringList& beforeGreeting = {},
                   const std::function<void(TMyMenuForm&)>& prepare = {}, const QStringList& after = {}) {
        // The first listing is answered by two passes, as the caller's comment says.
        QStringList script = beforeGreeting + scripted::loginScript() + scripted::listingPass(mlsdLines) +
                             scripted::listingPass(mlsdLines);
        script << QStringLiteral("C PWD") << QStringLiteral("S 257 \"/\"") << after;
        // A non-empty `after` must bring its own ending, as the tests that pass one append "P 5"
        // themselves.
        if (after.isEmpty()) script << QStringLiteral("P 5");
        connectScript(script, prepare);
    }

    // Fills the connect bar for a server playing `script` and presses the connect button.
    void connectScript(const QStringList& script, const std::function<void(TMyMenuForm&)>& prepare = {}) {
        // Any earlier server is replaced; an open window is reused rather than reopened.
        server = std::make_unique<ftptest::ScriptedServer>(script);
        TMyMenuForm& w = window ? *window : openWindow();
        w.ui()->PasiveEdit->setCurrentText(QStringLiteral("True"));
        w.ui()->TransferEdit->setCurrentText(QStringLiteral("Binary"));
        w.ui()->FTPE001->setText(QStringLiteral("127.0.0.1"));
        w.ui()->FTPE002->setText(QStringLiteral("demo"));
        w.ui()->FTPE003->setText(QStringLiteral("demo"));
        w.ui()->FTPE004->setText(QString::number(server->port()));
        // `prepare` runs after the fields are filled and before the click, so it can override
        // them.
        if (prepare) prepare(w);
        w.ui()->EB001->click();
    }

    // The grid's texts of a column of the listing table's layout (No, Name, Type, -, Size, -, Date, -,
    // Time, -, Permissions), in the rows shown.
    QStringList column(int field) const {
        // Fields marked -1 have no column in the grid.
        static const int columns[] = {0, 1, 2, -1, 3, -1, 4, -1, 5, -1, 6};
        QStringList values;
        const QAbstractItemModel* grid = window->ui()->DBGrid->model();
        for (int row = 0; row < grid->rowCount(); ++row)
            values << grid->index(row, columns[field]).data().toString();
        return values;
    }

    QList<int> listImages() const {
        QList<int> images;
        const QAbstractItemModel* list = window->ui()->FTPFilesList->model();
        for (int row = 0; row < list->rowCount(); ++row)
            images << list->index(row, window->ui()->FTPFilesList->modelColumn()).data(RemoteImageRole).toInt();
        return images;
    }

    // The icon index the table's known extensions, from column 1 of each FileInfo record, give a
    // ".txt" name.
    int txtIcon() const {
        QStringList extensions;
        for (int row = 0; row < window->tables().FileInfo->recordCount(); ++row)
            extensions << window->tables().FileInfo->value(row, 1).toString();
        return fileIconIndex(QStringLiteral("a.txt"), extensions);
    }

    // Kept apart from the window so a test can reset the window and then read the server's
    // recorded session.
    std::unique_ptr<ftptest::ScriptedServer> server;
};

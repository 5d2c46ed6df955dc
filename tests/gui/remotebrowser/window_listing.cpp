// The listing refresh against exact server conversations: entry order, numbering, types and images.
#include "support/ScriptedWindow.h"

#include <QTimer>

TEST_F(ListingTest, FoldersFirstWithTheRootAndUpEntries) {
    connectTo({scripted::fact("cdir", "."), scripted::fact("pdir", ".."), scripted::fact("file", "a.txt", 10),
               scripted::fact("dir", "dir1"), scripted::fact("file", "b.txt", 1500)});
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    TMyMenuForm& w = *window;
    EXPECT_EQ(column(1), (QStringList{QStringLiteral("."), QStringLiteral(".."), QStringLiteral("dir1"),
                                      QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    EXPECT_EQ(column(0), (QStringList{QString(), QString(), QStringLiteral("1"), QStringLiteral("2"),
                                      QStringLiteral("3")}));
    EXPECT_EQ(column(2),
              (QStringList{QStringLiteral("Root"), QStringLiteral("Dir Up"), QStringLiteral("<DIR>"),
                           QStringLiteral("File"), QStringLiteral("File")}));
    EXPECT_EQ(column(4).last(), QStringLiteral("       2 KByte"));
    EXPECT_EQ(column(6).first(), QStringLiteral("02.01.2024"));
    EXPECT_NE(txtIcon(), 3); // the catalogue knows .TXT
    EXPECT_EQ(listImages(), (QList<int>{0, 1, 2, txtIcon(), txtIcon()}));
    EXPECT_EQ(w.remoteBrowser().FTPCurrentIndex, 3);
    RemoteFileList* list = w.ui()->FTPFilesList;
    auto item = [list](int row) { return list->model()->index(row, list->modelColumn()); };
    EXPECT_EQ(item(4).data(RemoteSizeRole).toString(), QStringLiteral("1500"));
    EXPECT_EQ(item(2).data(RemoteKindRole).toString(), QStringLiteral("<DIR>"));
    // An edit sets the caption; the raw name stays the one the entry was listed by.
    const QModelIndex index = item(3);
    EXPECT_EQ(index.data().toString(), QStringLiteral("a.txt"));
    EXPECT_FALSE(index.data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_TRUE(index.data(Qt::ToolTipRole).toString().startsWith(QStringLiteral("a.txt\n10 Byte\n02.01.2024")))
        << index.data(Qt::ToolTipRole).toString().toStdString();
    list->model()->setData(index, QStringLiteral("z.txt"), Qt::EditRole);
    EXPECT_EQ(index.data(Qt::DisplayRole).toString(), QStringLiteral("z.txt"));
    EXPECT_EQ(index.data(Qt::EditRole).toString(), QStringLiteral("z.txt"));
    EXPECT_EQ(index.data(RemoteRawNameRole).toByteArray(), QByteArray("a.txt"));

    // Each pass changes folder, lists and asks for the folder itself; then the connect asks once more,
    // and closing the window says goodbye.
    closeWindow();
    const QStringList sent = server->session(0);
    const QStringList pass{QStringLiteral("CWD /"), QStringLiteral("PASV"), QStringLiteral("MLSD"),
                           QStringLiteral("PWD")};
    EXPECT_EQ(sent.mid(7), (pass + pass + QStringList{QStringLiteral("PWD"), QStringLiteral("QUIT")}))
        << sent.join(u'|').toStdString();
}

TEST_F(ListingTest, NumbersFromOneWithoutDotEntries) {
    connectTo({scripted::fact("file", "a.txt"), scripted::fact("file", "b.txt"),
               scripted::fact("dir", "dir1"), scripted::fact("file", "c.txt")});
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(column(1), (QStringList{QStringLiteral("dir1"), QStringLiteral("a.txt"),
                                      QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
    // Without "." and ".." in the listing the rows are numbered from 1 in display order.
    EXPECT_EQ(column(0), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                      QStringLiteral("4")}));
    EXPECT_EQ(window->remoteBrowser().FTPCurrentIndex, 1);
}

TEST_F(ListingTest, ASecondConnectClickWhileConnectingIsIgnored) {
    int clicks = 0;
    connectTo({scripted::fact("file", "a.txt")}, {QStringLiteral("P 1")}, [&clicks](TMyMenuForm& w) {
        // Let waiting calls dispatch events quickly, and click again while the greeting is awaited.
        w.antiFreeze().setIdleTimeOut(50);
        QTimer::singleShot(300, &w, [&w, &clicks] {
            ++clicks;
            w.ui()->EB001->click();
        });
    });
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(window->browsingSession().ftp().Connected());
    EXPECT_EQ(column(1), QStringList{QStringLiteral("a.txt")});
    closeWindow();
    EXPECT_EQ(server->rawTranscript().count("<end>"), 1); // one connection only
}

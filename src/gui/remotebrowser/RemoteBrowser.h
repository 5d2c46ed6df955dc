#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace Ui {
class TMyMenuForm;
}
class DataTables;
class BrowsingConnection;
class QLineEdit;
class QAbstractItemView;
class QKeyEvent;
class QMenu;
class QStringListModel;
class QToolButton;
class QWidget;
class RemoteListingModel;

// The server's folder in the icon list FTPFilesList and the grid DBGrid, two views of one listing model:
// the listing refresh, walking into folders and up, the one sort of both views, the name filter above
// the list and the views' keys.
class RemoteBrowser : public QObject {
    Q_OBJECT
public:
    RemoteBrowser(Ui::TMyMenuForm& ui, BrowsingConnection& session, DataTables& tables, QWidget* window);

    QList<QPixmap> FTPImageList; // 48 x 48 icons of the list, one per catalogue record
    bool DirectoryFirst = false;
    int FTPCurrentIndex = 0;
    bool FTPPreviewActive = false;
    QString FTPCurrentDirectory;

    // Builds the icon list from the catalogue (at start-up, once the tables are open).
    void loadIcons();
    // Lists `path` into both views; does nothing without a connection.
    void ListRemoteDirectory(const QString& path);
    // After a login: the root folder.
    void showLoginFolder();
    // After a login: `path` (the folder shown last); the login folder when there is none, or when the
    // server refuses it (gone, or no longer allowed).
    void showFolderOrLogin(const QString& path);
    // Lists `path`, quietly giving up when the user disconnects meanwhile.
    void showFolder(const QString& path);
    // Lists the current folder again (after the window was resized).
    void refresh();

    // While a connect runs, navigation is ignored.
    void setConnecting(bool connecting) { m_connecting = connecting; }
    // A refresh or a connect runs: clicks that would start another listing are ignored.
    bool busy() const { return m_refreshing || m_connecting; }

    void openSelectedListItem();
    void openGridEntry();
    void goUp();
    // A click on a grid title: sorts both views by it, the other way round when it sorts them already.
    void sortGrid(int column);

    RemoteListingModel& listing() { return *m_listing; }
    QLineEdit* filterEdit() const { return m_filter; }
    // The paths typed into "Server Directory:" that were reached, the latest first.
    QStringList typedPaths() const;

signals:
    void folderChanged(const QString& path);
    void busyChanged(bool busy);

private:
    void connectViews();
    // Runs a navigation click: ignored while busy; quiet when the user disconnects meanwhile.
    template <class F> void navigate(F&& step);
    // Lists the folder `rawPath` (the server's bytes), shown as `path`.
    void listFolder(const QByteArray& rawPath, const QString& path);
    void refreshViews(const QByteArray& rawPath, const QString& path);
    // The server's bytes of an entry of the current folder, by its caption.
    QByteArray rawNameOf(const QString& caption) const;
    // Opens the sub-folder `caption` of the current folder; returns its path.
    QString openSubFolder(int entry);
    void addListingPass(const QByteArray& rawPath, bool folders, bool first);
    void addSessionListing(const QByteArray& rawPath);
    QStringList catalogueExtensions() const;
    void addFilterBox();
    void showSortOnGrid();
    // The keys of the list and the grid; true when the key was taken.
    bool viewKey(QAbstractItemView* view, QKeyEvent* key);
    void openCurrent(QAbstractItemView* view);
    // Typing a name's first letters makes the next entry so named current.
    bool jumpToTyped(QAbstractItemView* view, const QString& text);
    void makeRowCurrent(QAbstractItemView* view, int row);
    // The right-click menu of both views and the refresh button (RemoteMenu.cpp).
    void setUpMenu();
    void refreshNow();
    // "ftp://host[:port]/path" of the view's current entry, or of the folder shown.
    QString entryAddress(QAbstractItemView* view) const;
    // "Server Directory:" turned into a path field (PathEdit.cpp).
    void setUpPathEdit();
    bool pathEditEvent(QObject* watched, QEvent* event);
    void startPathEdit();
    void endPathEdit();
    bool eventFilter(QObject* watched, QEvent* event) override;

    Ui::TMyMenuForm& m_ui;
    BrowsingConnection& m_session;
    DataTables& m_tables;
    QWidget* m_window;
    RemoteListingModel* m_listing;
    QLineEdit* m_filter = nullptr;
    QMenu* m_menu = nullptr;
    QAbstractItemView* m_menuView = nullptr; // the view the menu was opened on
    QToolButton* m_refreshButton = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QStringListModel* m_typedPaths = nullptr;
    int m_sortTitle = -1; // the grid title clicked for the sort shown
    QString m_typed; // the letters typed so far for the jump
    qint64 m_typedAt = 0;
    bool m_refreshing = false;
    bool m_connecting = false;
    bool m_numberFromOne = false; // the listing shown has no "." and ".." entries
};

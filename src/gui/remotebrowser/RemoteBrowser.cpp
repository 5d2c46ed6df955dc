/*
 * Sets up the icon list and the grid as two views of one listing model, and turns their clicks,
 * double clicks and keys, and the filter box's text, into folder navigation. The constructor
 * builds the filter box, the sort arrow, the view connections, the menu and the path field. Each
 * navigation runs through userAction and navigate, so it is dropped while busy() and runs under
 * the session's unlessClosed. eventFilter passes events to the path field's handler first, keeps
 * the refresh button enabled exactly when the up button is, and hands key presses of the views to
 * viewKey.
 */
#include "gui/remotebrowser/RemoteBrowser.h"

#include "core/browse/RemoteListingModel.h"
#include "core/browse/BrowsingConnection.h"
#include "core/ftp/TIdFTP.h"
#include "core/tables/DataTables.h"
#include "gui/common/UserAction.h"
#include "gui/remotebrowser/RemoteFileList.h"
#include "ui_MyMenu.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSplitter>
#include <QVBoxLayout>

RemoteBrowser::RemoteBrowser(Ui::TMyMenuForm& ui, BrowsingConnection& session, DataTables& tables, QWidget* window)
    : QObject(window), m_ui(ui), m_session(session), m_tables(tables), m_window(window),
      m_listing(new RemoteListingModel(this)) {
    // The list is given the model through setListing, which shows it through the list's own proxy;
    // the grid gets the model itself.
    m_ui.FTPFilesList->setListing(m_listing);
    QTableView* grid = m_ui.DBGrid;
    grid->setModel(m_listing);
    // The item column is the list's; the grid shows only the detail columns.
    grid->setColumnHidden(RemoteListingModel::ItemColumn, true);
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->verticalHeader()->hide();
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // DBGrid: No centred, Name 200, the others 100 and centred; centred titles; an arrow on the sorted one.
    QHeaderView* header = grid->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    const int widths[] = {50, 200, 100, 100, 100, 100, 100};
    for (int c = 0; c < 7; ++c)
        grid->setColumnWidth(c, widths[c]);
    addFilterBox();
    showSortOnGrid();
    connectViews();
    setUpMenu();
    setUpPathEdit();
}

template <class F> void RemoteBrowser::navigate(F&& step) {
    if (busy()) return;
    m_session.unlessClosed(step);
}

void RemoteBrowser::addFilterBox() {
    // The box goes above the list, the two in the list's place in its splitter.
    m_filter = new QLineEdit;
    m_filter->setObjectName(QStringLiteral("RemoteFilterEdit"));
    m_filter->setPlaceholderText(QStringLiteral("Filter"));
    m_filter->setClearButtonEnabled(true);
    // The box has no parent until replaceWidget puts it where the list was; the list then moves
    // into the box's layout below the filter.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (auto* splitter = qobject_cast<QSplitter*>(m_ui.FTPFilesList->parentWidget())) {
        splitter->replaceWidget(splitter->indexOf(m_ui.FTPFilesList), box);
    } else if (QLayout* holder = m_ui.FTPFilesList->parentWidget()->layout()) {
        // A layout's replaceWidget returns the item that held the list, which the caller owns, so
        // it is deleted here; the list itself lives on in the box.
        delete holder->replaceWidget(m_ui.FTPFilesList, box);
    }
    layout->addWidget(m_filter);
    layout->addWidget(m_ui.FTPFilesList, 1);
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Each change of the text filters the model at once; the filter's Esc is handled in
        // eventFilter.
        guarded(m_window, [&] { m_listing->setFilterText(text); });
    });
    m_filter->installEventFilter(this);
}

void RemoteBrowser::showSortOnGrid() {
    QHeaderView* header = m_ui.DBGrid->horizontalHeader();
    // An unsorted model (sortColumn() below zero) shows no arrow; otherwise the arrow goes on the
    // title last clicked, in the model's order.
    header->setSortIndicator(m_listing->sortColumn() < 0 ? -1 : m_sortTitle, m_listing->sortOrder());
}

void RemoteBrowser::connectViews() {
    // Double clicks open folders; captions are edited with F2 or a click on a selected item.
    m_ui.FTPFilesList->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::SelectedClicked);
    m_ui.FTPFilesList->setDragEnabled(true);
    // act turns a step into a slot that keeps its own copy of the step, so each trigger gets the
    // same busy check and the same handling of a disconnect.
    auto act = [this](auto step) { return [this, step] { userAction(m_window, [&] { navigate(step); }); }; };

    connect(m_ui.FTPFilesList, &QAbstractItemView::doubleClicked, this, act([this] { openSelectedListItem(); }));
    connect(m_ui.DBGrid, &QTableView::doubleClicked, this, act([this] { openGridEntry(); }));
    m_ui.FTPFilesList->installEventFilter(this);
    m_ui.DBGrid->installEventFilter(this);
    // Title clicks go to sortGrid without navigate; sortGrid checks busy() itself.
    connect(m_ui.DBGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { userAction(m_window, [&] { sortGrid(column); }); });
    connect(m_ui.RFS009, &QToolButton::clicked, this, act([this] { goUp(); }));
    connect(m_ui.ProcessEdit, &QLineEdit::returnPressed, this, act([this] {
                if (m_session.isOpen()) ListRemoteDirectory(m_ui.ProcessEdit->text());
            }));
}

bool RemoteBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (pathEditEvent(watched, event)) return true;
    // The refresh button works while the up button does.
    if (watched == m_ui.RFS009 && event->type() == QEvent::EnabledChange && m_refreshButton)
        m_refreshButton->setEnabled(m_ui.RFS009->isEnabled());
    // Events other than key presses pass on through the base filter.
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_filter) {
        // Esc on an empty filter, and every other key, reach the box as usual.
        if (key->key() != Qt::Key_Escape || m_filter->text().isEmpty()) return false;
        m_filter->clear();
        return true;
    }
    if (watched == m_ui.FTPFilesList) return viewKey(m_ui.FTPFilesList, key);
    if (watched == m_ui.DBGrid) return viewKey(m_ui.DBGrid, key);
    return false;
}

bool RemoteBrowser::viewKey(QAbstractItemView* view, QKeyEvent* key) {
    // Keys a caption editor passes on (the Return that ends an edit) are the editor's.
    const QWidget* focus = QApplication::focusWidget();
    // An editor inside the view that holds the focus, or a widget on the current index, means a
    // caption is being edited.
    if ((focus && focus != view && view->isAncestorOf(focus)) || view->indexWidget(view->currentIndex()))
        return false;
    // The keypad flag is dropped so that the keypad's Enter counts as an unmodified Enter.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    auto run = [this](auto step) { userAction(m_window, [&] { navigate(step); }); };
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods != Qt::NoModifier) return false;
        openCurrent(view);
        return true;
    case Qt::Key_Backspace:
        if (mods != Qt::NoModifier) return false;
        run([this] { goUp(); });
        return true;
    case Qt::Key_Up:
        // Only Alt+Up goes up; a plain Up moves the current item as the view does.
        if (mods != Qt::AltModifier) return false;
        run([this] { goUp(); });
        return true;
    case Qt::Key_F5:
        if (mods != Qt::NoModifier) return false;
        run([this] { ListRemoteDirectory(m_session.currentFolderText()); });
        return true;
    default:
        break;
    }
    if (key->matches(QKeySequence::SelectAll)) {
        view->selectAll();
        return true;
    }
    const QString text = key->text();
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // A space never starts a jump but can extend one under way, as in "my f".
    if (text.isEmpty() || !text.at(0).isPrint() || (text == u" " && m_typed.isEmpty())) return false;
    return jumpToTyped(view, text);
}

void RemoteBrowser::makeRowCurrent(QAbstractItemView* view, int row) {
    if (view == m_ui.FTPFilesList) {
        m_ui.FTPFilesList->selectOnly(row);
        return;
    }
    const QModelIndex index = m_listing->index(row, RemoteListingModel::NameColumn);
    // In the grid the whole row is selected and its name cell made current.
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
}

bool RemoteBrowser::jumpToTyped(QAbstractItemView* view, const QString& text) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Letters typed after a pause longer than the platform's keyboard interval begin a new prefix.
    if (now - m_typedAt > QApplication::keyboardInputInterval()) m_typed.clear();
    m_typedAt = now;
    // A first letter looks past the current entry, so typing it again steps through the names that
    // begin with it; further letters typed soon after narrow the name from the current entry on.
    const bool repeated = m_typed.size() == 1 && text.compare(m_typed, Qt::CaseInsensitive) == 0;
    if (!repeated) m_typed += text;
    const int rows = view->model()->rowCount();
    if (rows == 0) return true;
    const int current = view->currentIndex().row();
    // With "a" typed twice, m_typed stays "a" and the search starts after the current row; with
    // "ab" it starts at the current row, which stays current if it matches. No current row (-1)
    // gives start 0 either way.
    const int start = m_typed.size() == 1 ? current + 1 : qMax(0, current);
    for (int i = 0; i < rows; ++i) {
        // The search wraps: with 5 rows and start 4, rows 4, 0, 1, 2 and 3 are tried.
        const int row = (start + i) % rows;
        const int entry = m_listing->entryOfRow(row);
        if (entry >= 0 && m_listing->caption(entry).startsWith(m_typed, Qt::CaseInsensitive)) {
            makeRowCurrent(view, row);
            return true;
        }
    }
    // The key is taken even when no name matches, so it never reaches the view's own keyboard
    // search.
    return true;
}

void RemoteBrowser::openCurrent(QAbstractItemView* view) {
    const int row = view->currentIndex().row();
    const int entry = m_listing->entryOfRow(row);
    if (entry < 0) return;
    if (m_listing->isFolder(entry)) {
        userAction(m_window, [&] {
            navigate([this, view, entry] {
                // The grid's folders go through openGridEntry, which also sets FTPCurrentDirectory
                // and the ProcessEdit text; the list picks by the entry's kind.
                if (view == m_ui.DBGrid) return openGridEntry();
                const QString caption = m_listing->caption(entry);
                if (m_listing->kind(entry) == RemoteListingModel::Kind::Root) {
                    ListRemoteDirectory(QStringLiteral("/"));
                } else if (m_listing->kind(entry) == RemoteListingModel::Kind::Up) {
                    m_session.changeFolderUp();
                    ListRemoteDirectory(m_session.currentFolderText());
                } else {
                    openSubFolder(entry);
                }
            });
        });
        return;
    }
    // A file goes into the local folder shown: the selection when it holds the file, else the file.
    RemoteFileList* list = m_ui.FTPFilesList;
    // A grid row number is used as a list row: the list shows the same model through an identity
    // proxy, so the rows match.
    if (view != list || !list->selectedRows().contains(row)) {
        list->showListing();
        list->selectOnly(row);
    }
    // The copy starts only while its button is enabled; otherwise the file is just selected.
    if (m_ui.LFB008->isEnabled()) m_ui.LFB008->click();
}

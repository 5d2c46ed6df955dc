/*
 * Runs the local side of the window: a folder tree and a flat list of the chosen folder, each on
 * its own LocalFileModel. A folder shown in the list is always reached through the tree's
 * selection, so openFolder and goUp only move the tree, and showTreeFolder sets
 * LocalCurrentDirectory, re-roots the list and emits folderChanged. Buttons, context menu, keys
 * and list activation all run their commands inside userAction with the window. m_changingFolder
 * silences the list's selection handler while a folder switch clears the selection, and
 * m_newFolder names a created folder whose name is edited once the list shows it.
 */
#include "gui/localpanel/LocalPanel.h"

#include "core/base/Errors.h"
#include "gui/common/UserAction.h"
#include "gui/localpanel/LocalFileModel.h"
#include "ui_MyMenu.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

namespace {

// Both filters carry QDir::Hidden at the start; the Hidden button clears or restores only that
// flag. NoDotAndDotDot keeps "." and ".." out of both views.
constexpr QDir::Filters shownEntries = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
constexpr QDir::Filters shownFolders = QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot;

// Delete moves the selection to the trash, Backspace goes up a folder.
class ListKeyFilter : public QObject {
public:
    ListKeyFilter(QObject* parent, std::function<void()> onDelete, std::function<void()> onBack)
        : QObject(parent), m_onDelete(std::move(onDelete)), m_onBack(std::move(onBack)) {}

protected:
    // Only unmodified keys are taken, so Shift+Delete or Ctrl+Backspace still reach the list;
    // returning true consumes the key so the list never acts on it as well.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
                m_onDelete();
                return true;
            }
            if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier) {
                m_onBack();
                return true;
            }
        }
        // Every other event goes on to the list unchanged.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onDelete;
    std::function<void()> m_onBack;
};

} // namespace

LocalPanel::LocalPanel(Ui::TMyMenuForm& ui, QWidget* window)
    : QObject(window), m_ui(ui), m_window(window), m_treeModel(new LocalFileModel(this)),
      m_listModel(new LocalFileModel(this)) {
    setUpTree();
    setUpList();
    setUpButtons();
    setUpContextMenu();
    setUpDrops();
    // Start at the home folder. The status field keeps its start text: only the user's choices echo there.
    const QModelIndex home = m_treeModel->index(QDir::homePath());
    m_ui.ShellTree->setCurrentIndex(home);
    m_ui.ShellTree->scrollTo(home);
    showTreeFolder(Echo::Never);
    // Connected after the home folder is set, so that first selection fires no handler and
    // showTreeFolder is called directly with Echo::Never instead.
    connect(m_ui.ShellTree->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // A selection that becomes empty shows nothing; only a change that leaves a folder
        // selected does.
        if (m_ui.ShellTree->selectionModel()->hasSelection())
            userAction(m_window, [this] { showTreeFolder(Echo::IfMoved); });
    });
}

void LocalPanel::setUpTree() {
    m_treeModel->setFilter(shownFolders);
    // Rooted at the file system root, so any absolute folder path can be looked up as an index of
    // the tree.
    m_treeModel->setRootPath(QDir::rootPath());
    QTreeView* tree = m_ui.ShellTree;
    tree->setModel(m_treeModel);
    tree->setHeaderHidden(true);
    // Only the name column remains visible.
    for (int column = 1; column < m_treeModel->columnCount(); ++column)
        tree->hideColumn(column);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->viewport()->setAcceptDrops(true);
    tree->setDropIndicatorShown(false);
}

void LocalPanel::setUpList() {
    m_listModel->setFilter(shownEntries);
    m_listModel->setReadOnly(false); // in-place renames
    // renamed is set only when renameItem returns, so the model is told the rename happened only
    // on that path.
    m_listModel->setRenamer([this](const QModelIndex& index, const QString& newName) {
        bool renamed = false;
        userAction(m_window, [&] { renamed = renameItem(index, newName); });
        return renamed;
    });
    QTreeView* list = m_ui.LocalFileList;
    list->setModel(m_listModel);
    // Name, size and date of each entry, as a flat list of the folder.
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setAllColumnsShowFocus(true);
    list->setUniformRowHeights(true);
    list->hideColumn(2); // the type, which the name and its icon tell
    list->header()->setStretchLastSection(false);
    // The name column takes the spare width; size (1) and date (3) fit their content.
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Editing starts with the edit key or a click on an item already selected, not on the first
    // click.
    list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    list->setDragEnabled(true);
    list->setAcceptDrops(true);
    list->viewport()->setAcceptDrops(true);
    list->setDropIndicatorShown(false);
    list->installEventFilter(new ListKeyFilter(
        this, [this] { userAction(m_window, [this] { deleteSelected(); }); },
        [this] { userAction(m_window, [this] { goUp(); }); }));

    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                if (m_changingFolder) return;
                userAction(m_window, [&] {
                    // Deselected items are shown before selected ones, so the fields end on an
                    // item that is now selected.
                    for (const QModelIndex& index : deselected.indexes())
                        showListItem(index);
                    for (const QModelIndex& index : selected.indexes())
                        showListItem(index);
                });
            });
    // Each insertion is checked against m_newFolder, so the editor opens whenever the created
    // folder appears in the list, even after a relisting dropped it.
    connect(m_listModel, &QAbstractItemModel::rowsInserted, this, &LocalPanel::editNewFolder);
    // Closing any editor ends the wait, so later listings do not open the new folder's editor
    // again.
    connect(list->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { m_newFolder.clear(); });
    // Activating an item opens a folder in the tree or hands a file to the desktop.
    connect(list, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        userAction(m_window, [&] { openItem(m_listModel->filePath(index)); });
    });
}

void LocalPanel::setUpButtons() {
    const std::pair<QToolButton*, const char*> icons[] = {
        {m_ui.LFB001, "local_new_folder"}, {m_ui.RzBmpButton2, "local_rename"},
        {m_ui.RzBmpButton3, "local_open"}, {m_ui.LFB003, "local_cut"},
        {m_ui.LFB005, "local_copy"},       {m_ui.LFB006, "local_paste"},
        {m_ui.LFB007, "local_delete"},     {m_ui.LFB009, "local_up"}};
    for (const auto& [button, icon] : icons) {
        button->setIcon(QIcon(QStringLiteral(":/skin/") + QLatin1String(icon) + QStringLiteral(".svg")));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIconSize(QSize(20, 20));
        button->setAutoRaise(true);
    }
    // Wraps an action so each click runs it inside userAction.
    auto act = [this](auto action) { return [this, action] { userAction(m_window, action); }; };
    connect(m_ui.LFB001, &QToolButton::clicked, this, act([this] { createFolder(); }));
    connect(m_ui.RzBmpButton2, &QToolButton::clicked, this, act([this] { renameSelected(); }));
    connect(m_ui.RzBmpButton3, &QToolButton::clicked, this, act([this] { openSelected(); }));
    // Copy and paste are only signalled; the panel itself moves no file for them.
    connect(m_ui.LFB005, &QToolButton::clicked, this, act([this] { emit copyRequested(); }));
    connect(m_ui.LFB006, &QToolButton::clicked, this, act([this] { emit pasteRequested(); }));
    connect(m_ui.LFB007, &QToolButton::clicked, this, act([this] { deleteSelected(); }));
    connect(m_ui.LFB009, &QToolButton::clicked, this, act([this] { goUp(); }));

    // Hidden files are shown, as they always were, until this is switched off.
    auto* hidden = new QToolButton(m_ui.LFB009->parentWidget());
    hidden->setObjectName(QStringLiteral("LocalHiddenFiles"));
    hidden->setText(QStringLiteral("Hidden"));
    hidden->setToolTip(QStringLiteral("Show hidden files"));
    hidden->setCheckable(true);
    hidden->setChecked(true);
    hidden->setAutoRaise(true);
    // Placed right after the up button when that row is a box layout.
    if (auto* row = qobject_cast<QBoxLayout*>(m_ui.LFB009->parentWidget()->layout()))
        row->insertWidget(row->indexOf(m_ui.LFB009) + 1, hidden);
    connect(hidden, &QToolButton::toggled, this, [this](bool show) {
        // Only the Hidden flag changes; with the button off the list filter becomes AllEntries |
        // System | NoDotAndDotDot, and the tree and list change together.
        const QDir::Filters shown = show ? QDir::Hidden : QDir::Filters();
        m_listModel->setFilter((shownEntries & ~QDir::Hidden) | shown);
        m_treeModel->setFilter((shownFolders & ~QDir::Hidden) | shown);
    });
}

void LocalPanel::setUpContextMenu() {
    m_menu = new QMenu(m_ui.LocalFileList);
    m_menu->setObjectName(QStringLiteral("LocalFileMenu"));
    auto add = [this](const QString& text, auto action) {
        QAction* item = m_menu->addAction(text);
        connect(item, &QAction::triggered, this, [this, action] { userAction(m_window, action); });
        return item;
    };
    QAction* open = add(QStringLiteral("Open"), [this] { openSelected(); });
    QAction* upload = add(QStringLiteral("Upload"), [this] { emit pasteRequested(); });
    QAction* rename = add(QStringLiteral("Rename"), [this] { renameSelected(); });
    add(QStringLiteral("New folder"), [this] { createFolder(); });
    QAction* remove = add(QStringLiteral("Delete"), [this] { deleteSelected(); });
    // Recomputed on each popup: Open, Rename and Delete need a selected item, New folder is always
    // enabled.
    connect(m_menu, &QMenu::aboutToShow, this, [=, this] {
        const bool any = !selectedPaths().isEmpty();
        for (QAction* needsItem : {open, rename, remove})
            needsItem->setEnabled(any);
        upload->setEnabled(any && m_ui.RFS008->isEnabled()); // connected, as the upload button
    });
    m_ui.LocalFileList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui.LocalFileList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->popup(m_ui.LocalFileList->viewport()->mapToGlobal(pos)); });
}

QStringList LocalPanel::selectedPaths() const {
    QModelIndexList indexes;
    // selectedIndexes holds one index per column of a selected row; keeping column 0 under the
    // list's root gives one index per item.
    for (const QModelIndex& index : m_ui.LocalFileList->selectionModel()->selectedIndexes())
        if (index.column() == 0 && index.parent() == m_ui.LocalFileList->rootIndex()) indexes << index;
    // Sorted by row, so paths.first() is the top-most selected item, which rename, open and delete
    // act on.
    std::sort(indexes.begin(), indexes.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList paths;
    for (const QModelIndex& index : indexes)
        paths << m_listModel->filePath(index);
    return paths;
}

void LocalPanel::showSelectedFile(const QString& path) {
    m_ui.LocalSelectedFile->setText(path);
}

void LocalPanel::openFolder(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        throw QeltoError(QStringLiteral("The folder \"%1\" does not exist").arg(path),
                         ErrorCategory::LocalFile);
    // The tree model is asked by absolute path, so a relative or "a/../b" form resolves to the
    // same index.
    const QModelIndex index = m_treeModel->index(info.absoluteFilePath());
    if (!index.isValid())
        throw QeltoError(QStringLiteral("The folder \"%1\" cannot be shown").arg(path),
                         ErrorCategory::LocalFile);
    QTreeView* tree = m_ui.ShellTree;
    tree->scrollTo(index);
    // When the folder is already current and selected, setting it again fires no selection change,
    // so it is shown directly.
    if (tree->currentIndex() == index && tree->selectionModel()->isSelected(index))
        showTreeFolder(Echo::Always); // asked for again: said again
    else
        tree->setCurrentIndex(index); // the tree's selection change shows it
}

void LocalPanel::showTreeFolder(Echo echo) {
    const QModelIndexList selected = m_ui.ShellTree->selectionModel()->selectedIndexes();
    const QString path = selected.isEmpty() ? QString() : m_treeModel->filePath(selected.first());
    // Empty when nothing is selected or the selected path is no longer a folder.
    const QString folder = QFileInfo(path).isDir() ? path : QString();
    // The tree reports its selection again when the shown folder's own children change (a folder made
    // in it): that leaves no folder, and must not drop the list's selection or the new folder's edit.
    const bool leaving = folder != LocalCurrentDirectory || folder.isEmpty();
    // Example: showing /home/a, a folder made in /home/a reselects it, so leaving is false and the
    // list keeps its selection; choosing /home/b makes leaving true.
    LocalCurrentDirectory = folder;

    if (leaving) {
        // Leaving a folder deselects its items; that is no selection of the user's to echo.
        m_changingFolder = true;
        // Guarded by m_changingFolder so clearing the selection writes nothing to the status
        // fields.
        m_ui.LocalFileList->selectionModel()->clear();
        m_changingFolder = false;
        m_newFolder.clear();
        // setRootPath returns the index of the folder in the list model, which becomes the list's
        // root.
        m_ui.LocalFileList->setRootIndex(m_listModel->setRootPath(LocalCurrentDirectory));
    }

    m_ui.LocalSelectedFile->setText(path);
    // Only a folder the user moves to is echoed: the tree selects its folder again when the file system
    // changes below it (a download writing there), and that must not write over a job's texts.
    if (echo == Echo::Always || (echo == Echo::IfMoved && leaving)) m_ui.ProcessEdit->setText(path);
    // Emitted on every call, also when the folder did not change.
    emit folderChanged(LocalCurrentDirectory);
}

void LocalPanel::showListItem(const QModelIndex& index) {
    // Each selected row brings one index per column; only the name column is shown.
    if (index.column() != 0) return;
    const QFileInfo item(m_listModel->filePath(index));
    QString folder = item.path();
    // Example: /home/a/notes.txt shows "/home/a/" and "notes.txt"; a file in "/" keeps the one
    // slash.
    if (!folder.endsWith(u'/')) folder += u'/';
    m_ui.LocalSelectedFile->setText(folder);
    m_ui.ProcessEdit->setText(item.fileName());
}

void LocalPanel::goUp() {
    if (LocalCurrentDirectory.isEmpty()) return;
    QDir folder(LocalCurrentDirectory);
    if (!folder.cdUp()) return; // at the root already
    // Goes through the tree, so /home/a moves to /home exactly as a click there would.
    openFolder(folder.absolutePath());
}

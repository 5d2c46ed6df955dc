/*
 * Ties the "FTP Servers" page widgets to a TTable of bookmarks. The grid shows the table through a
 * BookmarkModel, and the editor fields are refilled from the current record on each afterScroll.
 * Buttons, shortcuts and keys route their handlers through userAction with the window.
 * applyEditor() writes the editor back into the table, and showPending() labels an insert or edit
 * not yet applied. connectToBookmark() and connectToServer() settle on a record, refill the editor
 * and the bar's port, then emit connectRequested for the window to act on.
 */
#include "gui/bookmarks/Bookmarks.h"

#include "core/bookmarks/BookmarkEditing.h"
#include "core/ftp/ConnectBarText.h"
#include "core/ftp/ConnectionSettings.h"
#include "core/ftp/FtpSession.h"
#include "core/ftp/TIdFTP.h"
#include "core/tables/Table.h"
#include "gui/bookmarks/BookmarkModel.h"
#include "gui/common/GridBinding.h"
#include "gui/common/UserAction.h"
#include "ui_MyMenu.h"

#include <QHash>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QMessageBox>
#include <QShortcut>

Bookmarks::Bookmarks(Ui::TMyMenuForm& ui, TTable& bookmarks, FtpSession& browsing, QWidget* window)
    : QObject(window), m_ui(ui), m_bookmarks(bookmarks), m_browsing(browsing), m_window(window) {
    bindGrid();
    // The bookmark's own TLS mode; its first item leaves the choice to the settings page.
    m_ui.SBE008->setEnabled(true);
    m_ui.SBE008->setToolTip(QString());
    // The bookmark's own port, which the connect bar takes when the bookmark is chosen.
    m_ui.RzEdit1->setEnabled(true);
    m_ui.RzEdit1->setToolTip(QString());
    m_ui.RzEdit1->setValidator(new QIntValidator(0, 65535, m_ui.RzEdit1));
    // Each click runs the given member handler on this object through userAction with the window.
    auto onClick = [this](QAbstractButton* button, void (Bookmarks::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
                [this, handler] { userAction(m_window, [&] { (this->*handler)(); }); });
    };
    onClick(m_ui.RzBmpButton28, &Bookmarks::addBookmark);
    onClick(m_ui.RzBmpButton26, &Bookmarks::applyEditor);
    onClick(m_ui.RzBmpButton15, &Bookmarks::cancelChange);
    onClick(m_ui.RzBmpButton10, &Bookmarks::deleteBookmark);
    onClick(m_ui.RzBmpButton18, &Bookmarks::refresh);
    onClick(m_ui.RzBmpButton6, &Bookmarks::switchEditing);
    onClick(m_ui.RzBmpButton5, &Bookmarks::applyBookmarkToConnection);
    // clicked passes the checkbox's new state, which decides whether the Password column shows.
    connect(m_ui.VPC001, &QCheckBox::clicked, this,
            [this](bool checked) { userAction(m_window, [&] { showPasswords(checked); }); });
    // In edit mode a double click edits the cell instead.
    connect(m_ui.ServersTable, &QTableView::doubleClicked, this, [this] {
        // In edit mode double clicking is an edit trigger (see bindGrid), so connecting then would
        // clash with editing the cell.
        if (!m_model->editable()) userAction(m_window, [this] { connectToBookmark(); });
    });
    // The filter takes Enter and Return on the grid (see eventFilter).
    m_ui.ServersTable->installEventFilter(this);

    // Qt calls slots in the order they were connected, so the editor is refilled before the
    // pending label updates.
    connect(&m_bookmarks, &TTable::afterScroll, this,
            [this] { guarded(m_window, [this] { showCurrentBookmark(); }); });
    connect(&m_bookmarks, &TTable::afterScroll, this, &Bookmarks::showPending);
    connect(&m_bookmarks, &TTable::rowChanged, this, &Bookmarks::showPending);
    // Typing into the connect bar starts a change of the current bookmark.
    for (QLineEdit* edit : {m_ui.FTPE001, m_ui.FTPE002, m_ui.FTPE003}) {
        connect(edit, &QLineEdit::textEdited, this, &Bookmarks::showPending);
        connect(edit, &QLineEdit::editingFinished, this, &Bookmarks::showPending);
    }
    // The label is also refreshed after every user action that UserActions reports as finished.
    connect(&UserActions::instance(), &UserActions::finished, this, &Bookmarks::showPending);
}

void Bookmarks::bindGrid() {
    static const QHash<QString, QString> titles{
        {QStringLiteral("URLAlias"), QStringLiteral("URL Alias")},
        {QStringLiteral("FTPServer"), QStringLiteral("FTP Server Address")},
        {QStringLiteral("FTPServerIP"), QStringLiteral("FTP Server IP")},
        {QStringLiteral("UserID"), QStringLiteral("User ID")},
        {QStringLiteral("TransferType"), QStringLiteral("Transfer Type")},
        {QStringLiteral("UseTLS"), QStringLiteral("Use TLS")}};
    static const QHash<QString, int> widths{
        {QStringLiteral("No"), 50},         {QStringLiteral("URLAlias"), 200},
        {QStringLiteral("FTPServer"), 200}, {QStringLiteral("FTPServerIP"), 100},
        {QStringLiteral("UserID"), 100},    {QStringLiteral("Password"), 100},
        {QStringLiteral("Port"), 50},       {QStringLiteral("TransferType"), 100},
        {QStringLiteral("UseTLS"), 100},    {QStringLiteral("Passive"), 100},
        {QStringLiteral("EditDate"), 100},  {QStringLiteral("EditTime"), 100},
        {QStringLiteral("Protocol"), 100}};
    QList<TableColumn> columns;
    // Each schema field becomes a column. Its title comes from the map, or is empty for a field
    // not listed there. The third value is true only for fields listed in widths.
    for (const FieldDef& f : m_bookmarks.schema())
        columns << TableColumn{f.name, titles.value(f.name), widths.contains(f.name)};
    m_model = new BookmarkModel(m_bookmarks, columns, this);
    ::bindGrid(m_ui.ServersTable, m_model);
    // Visible columns take their width from the map, keyed by field name.
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->isColumnVisible(c))
            m_ui.ServersTable->setColumnWidth(c, widths.value(m_model->fieldNameOfColumn(c)));
    m_ui.ServersTable->setAlternatingRowColors(true);
    m_ui.ServersTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // The Password column starts hidden unless the checkbox is already checked.
    showPasswords(m_ui.VPC001->isChecked());

    connect(m_ui.ServersTable->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { userAction(m_window, [&] { sortBy(column); }); });
    // Ctrl+Delete acts while the grid or one of its children has focus. It deletes only in edit
    // mode, and only after the user confirms.
    auto* remove = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), m_ui.ServersTable);
    remove->setContext(Qt::WidgetWithChildrenShortcut);
    connect(remove, &QShortcut::activated, this, [this] {
        userAction(m_window, [this] {
            if (!m_model->editable()) return;
            if (QMessageBox::question(m_window, QStringLiteral("Qelto"), QStringLiteral("Delete record?")) ==
                QMessageBox::Yes)
                deleteBookmark();
        });
    });
}

void Bookmarks::showCurrentBookmark() {
    // A new record being inserted counts even when recNo is negative. Otherwise an inactive table,
    // or no current record, blanks every field.
    const bool any =
        m_bookmarks.active() && (m_bookmarks.recNo() >= 0 || m_bookmarks.state() == TableState::Insert);
    auto field = [&](const char* name) {
        return any ? m_bookmarks.fieldByName(QString::fromLatin1(name)).asString() : QString();
    };
    m_ui.SBE001->setText(field("URLAlias"));
    m_ui.SBE002->setText(field("FTPServer"));
    m_ui.SBE003->setText(field("UserID"));
    m_ui.SBE004->setText(field("Password"));
    // UseTLS text that bookmarkTlsMode cannot read shows as the index of TlsMode::None.
    m_ui.SBE008->setCurrentIndex(tlsModeIndex(bookmarkTlsMode(field("UseTLS")).value_or(TlsMode::None)));
    // The same port text goes to both the editor and the connect bar's port field FTPE004.
    const QString port = bookmarkPortText(field("Port"));
    m_ui.RzEdit1->setText(port);
    m_ui.FTPE004->setText(port);
}

void Bookmarks::showPending() {
    const TableState state = m_bookmarks.state();
    // Insert shows "New bookmark not applied", Edit shows "Change not applied", and any other
    // state clears the label.
    m_ui.BookmarkPendingLabel->setText(state == TableState::Insert
                                           ? QStringLiteral("New bookmark not applied")
                                       : state == TableState::Edit ? QStringLiteral("Change not applied")
                                                                   : QString());
    m_model->refreshCurrentRow();
}

void Bookmarks::addBookmark() {
    ::addBookmark(m_bookmarks);
}

void Bookmarks::applyEditor() {
    // The port is stored as decimal text: an empty editor stores "21".
    const QString port = QString::number(editorPort());
    applyBookmark(m_bookmarks,
                  {m_ui.SBE001->text(), m_ui.SBE002->text(), m_ui.SBE003->text(), m_ui.SBE004->text(),
                   bookmarkTlsText(tlsModeAt(m_ui.SBE008->currentIndex())), port});
    // The connect bar connects where the stored bookmark says.
    m_ui.FTPE004->setText(port);
}

quint16 Bookmarks::editorPort() const {
    const QString text = m_ui.RzEdit1->text();
    // Blank text, even spaces only, means 21; anything else is read by connectBarPort.
    return text.trimmed().isEmpty() ? quint16(21) : connectBarPort(text);
}

void Bookmarks::cancelChange() {
    // Discards the pending insert or edit; an inactive table is left alone.
    if (m_bookmarks.active()) m_bookmarks.cancel();
}

void Bookmarks::deleteBookmark() {
    ::deleteBookmark(m_bookmarks);
}

void Bookmarks::refresh() {
    refreshBookmarks(m_bookmarks);
}

void Bookmarks::sortBy(int column) {
    const QString field = m_model->fieldNameOfColumn(column);
    // A column with no field name leaves the order unchanged.
    if (!field.isEmpty()) SortAndRenumber(m_bookmarks, field);
}

void Bookmarks::switchEditing() {
    // Flips the model's edit mode; the label tells which mode is now on.
    const bool editable = !m_model->editable();
    m_model->setEditable(editable);
    m_ui.SEI001->setText(editable ? QStringLiteral("Database edit ON") : QStringLiteral("Database edit OFF"));
}

void Bookmarks::showPasswords(bool show) {
    // Hiding is per column, so the model's other columns are untouched.
    m_ui.ServersTable->setColumnHidden(m_model->columnOfField(QStringLiteral("Password")), !show);
}

bool Bookmarks::eventFilter(QObject* watched, QEvent* event) {
    // Enter or Return on the grid connects to the current bookmark. Returning true keeps the table
    // from also handling the key; every other event goes on to QObject.
    if (watched == m_ui.ServersTable && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            userAction(m_window, [this] { connectToBookmark(); });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool Bookmarks::connectToServer(const QString& host, quint16 port, const QString& user) {
    // Only in Browse state: a pending insert or edit returns false instead of moving away from it.
    if (!m_bookmarks.active() || m_bookmarks.state() != TableState::Browse) return false;
    // Gives the schema index of a field, or -1 when the schema has no such field.
    auto column = [&](const char* name) {
        const QList<FieldDef>& fields = m_bookmarks.schema();
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].name == QLatin1String(name)) return i;
        return -1;
    };
    const int server = column("FTPServer"), login = column("UserID"), portColumn = column("Port");
    for (int row = 0; row < m_bookmarks.recordCount(); ++row) {
        // The stored port is read the same way as editorPort: a bookmark with an empty Port
        // matches a request for port 21.
        const QString text = bookmarkPortText(m_bookmarks.value(row, portColumn).toString());
        const quint16 saved = text.trimmed().isEmpty() ? quint16(21) : connectBarPort(text);
        // The host is trimmed and compared case-insensitively, so " FTP.Host" matches "ftp.host".
        // The user must match exactly, case included.
        if (m_bookmarks.value(row, server).toString().trimmed().compare(host, Qt::CaseInsensitive) != 0 ||
            m_bookmarks.value(row, login).toString() != user || saved != port)
            continue;
        // The first matching row in table order wins, and its record becomes current before
        // connecting.
        m_bookmarks.moveTo(row);
        connectToBookmark();
        return true;
    }
    return false;
}

void Bookmarks::connectToBookmark() {
    // Nothing happens without a current record, for instance while a new one is inserted with a
    // negative recNo.
    if (!m_bookmarks.active() || m_bookmarks.recNo() < 0) return;
    // The port as stored, also when another one was typed into the bar since.
    showCurrentBookmark();
    emit connectRequested();
}

void Bookmarks::applyBookmarkToConnection() {
    // Settings of a live connection are left unchanged.
    if (m_browsing.isOpen()) return;
    if (m_ui.FTPE001->text().isEmpty() || m_ui.FTPE002->text().isEmpty() || m_ui.FTPE003->text().isEmpty())
        return;
    // The guard checks the connect bar's fields, but the values written come from the editor's
    // fields.
    TIdFTP& ftp = m_browsing.ftp();
    ftp.setHost(m_ui.SBE002->text());
    ftp.setUsername(m_ui.SBE003->text());
    ftp.setPassword(m_ui.SBE004->text());
    // The port follows editorPort, so an empty editor port gives 21.
    ftp.setPort(editorPort());
}

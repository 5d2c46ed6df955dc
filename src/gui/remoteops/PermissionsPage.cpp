// The permissions page: the current grid row as nine boxes and an octal text, and Apply.
#include "core/base/Errors.h"
#include "core/browse/RemoteEditing.h"
#include "core/browse/RemoteListing.h"
#include "core/browse/RemoteListingModel.h"
#include "core/browse/BrowsingConnection.h"
#include "core/ftp/TIdFTP.h"
#include "core/tables/DataTables.h"
#include "core/tables/Table.h"
#include "core/transfer/RemoteChanges.h"
#include "gui/common/UserAction.h"
#include "gui/remoteops/RemoteOperations.h"
#include "ui_MyMenu.h"

namespace {

// The boxes by mode bit, user read first.
QList<QCheckBox*> boxes(const Ui::TMyMenuForm& ui) {
    // Index i stands for bit 0400 >> i: index 0 is 0400 (user read), index 3 is 040 (group read),
    // index 8 is 01 (other execute).
    return {ui.CheckBox11, ui.CheckBox12, ui.CheckBox13, ui.CheckBox21, ui.CheckBox22,
            ui.CheckBox23, ui.CheckBox31, ui.CheckBox32, ui.CheckBox33};
}

} // namespace

void RemoteOperations::connectPermissionsPage() {
    // The boxes always show the grid's current row, so Apply never sends one entry's bits to another.
    auto show = [this] { guarded(m_window, [this] { showCurrentEntry(); }); };
    // A reset or layout change of the grid's model can put another entry under the same current
    // row, so those signals refresh the page just as a row change does.
    connect(m_ui.DBGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, show);
    connect(m_ui.DBGrid->model(), &QAbstractItemModel::modelReset, this, show);
    connect(m_ui.DBGrid->model(), &QAbstractItemModel::layoutChanged, this, show);
    for (QCheckBox* box : boxes(m_ui)) {
        // toggled also fires when showCurrentEntry sets a box, so the octal text follows either
        // way; clicked fires only on the user's click or key, so only that marks the boxes as
        // chosen.
        connect(box, &QCheckBox::toggled, this, [this] { boxesToOctalText(); });
        connect(box, &QCheckBox::clicked, this, [this] { m_boxesChosen = true; });
    }
    connect(m_ui.ApplayPermissionsButton, &QToolButton::clicked, this,
            [this] { userAction(m_window, [this] { applyPermissions(); }); });
}

void RemoteOperations::showCurrentEntry() {
    const RemoteListingModel& listing = *m_ui.FTPFilesList->listing();
    const int row = m_ui.DBGrid->currentIndex().row();
    // entryOfRow gives a negative number when the row holds no entry (for example row -1 with no
    // current row), and every field is then emptied.
    const int entry = listing.entryOfRow(row);
    const bool any = entry >= 0;
    const QString text = any ? listing.permissionText(entry) : QString();
    m_ui.FTPFileNameLabel->setText(any ? listing.caption(entry) : QString());
    m_ui.FTPTypeLabel->setText(any ? listing.gridText(row, RemoteListingModel::TypeColumn) : QString());
    m_ui.RzDBLabel1->setText(text);
    const QIcon icon = any ? listing.icons().value(listing.image(entry)) : QIcon();
    m_ui.DBImage->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(48, 48));
    const int mode = permissionMode(text);
    // The special bits have no boxes, so they are kept aside and added back into the octal text
    // and into Apply. Example: 04755 keeps 04000 here and ticks the boxes for 0755.
    m_specialBits = mode & 07000;
    m_modeKnown = isPermissionText(text);
    m_boxesChosen = false;
    const QList<QCheckBox*> all = boxes(m_ui);
    // Example: mode 0754 ticks indexes 0 to 3, 5 and 6, and clears 4, 7 and 8.
    for (int bit = 0; bit < 9; ++bit)
        all[bit]->setChecked(mode & (0400 >> bit));
    // Needed even after the loop: a box whose state does not change emits no toggled, and the
    // special bits may have changed on their own.
    boxesToOctalText();
}

int RemoteOperations::boxBits() const {
    int bits = 0;
    const QList<QCheckBox*> all = boxes(m_ui);
    for (int bit = 0; bit < 9; ++bit)
        if (all[bit]->isChecked()) bits |= 0400 >> bit;
    return bits;
}

void RemoteOperations::boxesToOctalText() {
    m_ui.FTPPermissions->setText(octalText(m_specialBits | boxBits()));
}

void RemoteOperations::selectEntry(const QString& name) {
    const RemoteListingModel& listing = *m_ui.FTPFilesList->listing();
    // A name that is no longer in the listing gives a negative row, and the grid's selection is
    // left as it is.
    const int row = listing.rowOfCaption(name);
    if (row >= 0)
        m_ui.DBGrid->selectionModel()->setCurrentIndex(listing.index(row, RemoteListingModel::NameColumn),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void RemoteOperations::applyPermissions() {
    if (!m_session.isOpen())
        throw QeltoError(QStringLiteral("Not Connected."), ErrorCategory::ConnectionLost);
    const RemoteListingModel& listing = *m_ui.FTPFilesList->listing();
    const int row = m_ui.DBGrid->currentIndex().row();
    const int entry = listing.entryOfRow(row);
    if (entry < 0) return;
    const QString name = listing.caption(entry);
    const bool folder = listing.kind(entry) == RemoteListingModel::Kind::Folder;
    // Boxes that only look empty because the server does not tell the mode would take every right away.
    if (!m_modeKnown && !m_boxesChosen)
        throw QeltoError(
            QStringLiteral("The server does not tell the permissions of %1: tick the ones it is to "
                           "have, then Apply")
                .arg(name));
    const int mode = m_specialBits | boxBits();
    // The whole tree is changed only for a folder with the box ticked; for a file that box is
    // ignored.
    const bool tree = folder && m_ui.RzCheckBox14->isChecked();
    const QString current = m_session.currentFolderText();
    const PermissionChange change = changePermissions(m_session.remote(), {name, listing.rawName(entry), folder}, mode, tree);
    // The grid shows what the server now holds, on the same entry.
    emit listRequested(current);
    // The entry is looked up by name after the refresh is requested, because its row in the new
    // listing may differ.
    selectEntry(name);
    QString status;
    // A refusal outranks a success in the status. Example: three refused entries give the first
    // one's reply plus "(and 2 more, see the log)".
    if (!change.refused.isEmpty()) {
        status = QStringLiteral("SITE CHMOD refused: ") + change.refused.first();
        if (change.refused.size() > 1)
            status += QStringLiteral(" (and %1 more, see the log)").arg(change.refused.size() - 1);
    } else if (change.changed > 0) {
        status = QStringLiteral("Permissions ") + octalText(mode) + QStringLiteral(": ") + name;
        // changed counts the folder itself, so 5 changed gives "and 4 entries below it". With
        // nothing changed and nothing refused, the status field keeps its text.
        if (tree) status += QStringLiteral(" and %1 entries below it").arg(change.changed - 1);
    }
    if (!status.isEmpty()) m_ui.ProcessEdit->setText(status);
    // Thrown last, so the refresh and the status above still happen when some entries were left
    // out.
    if (!change.skipped.isEmpty())
        throw QeltoError(QStringLiteral("These entries were left out:\n") + change.skipped.join(u'\n'));
}

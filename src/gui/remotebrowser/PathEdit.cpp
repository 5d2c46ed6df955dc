// "Server Directory:" as a path field: a click on it turns it into an edit field that keeps the paths
// typed before; Enter goes to the typed path, Esc (or leaving the field) puts the label back.
#include "core/browse/BrowsingConnection.h"
#include "core/settings/KeptState.h"
#include "gui/common/UserAction.h"
#include "gui/remotebrowser/RemoteBrowser.h"
#include "ui_MyMenu.h"

#include <QBoxLayout>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

namespace {
constexpr int PathsKept = 20;
}

void RemoteBrowser::setUpPathEdit() {
    m_pathEdit = new QLineEdit(m_ui.FTPSelectedFile->parentWidget());
    m_pathEdit->setObjectName(QStringLiteral("RemotePathEdit"));
    m_pathEdit->hide();
    if (auto* row = qobject_cast<QBoxLayout*>(m_ui.FTPSelectedFile->parentWidget()->layout()))
        row->insertWidget(row->indexOf(m_ui.FTPSelectedFile) + 1, m_pathEdit, 1);
    m_typedPaths = new QStringListModel(this);
    auto* completer = new QCompleter(m_typedPaths, m_pathEdit);
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_pathEdit->setCompleter(completer);
    for (QWidget* label : {static_cast<QWidget*>(m_ui.ServerDirectoryLabel), static_cast<QWidget*>(m_ui.FTPSelectedFile)}) {
        label->setCursor(Qt::IBeamCursor);
        label->setToolTip(QStringLiteral("Click to type a path"));
        label->installEventFilter(this);
    }
    m_pathEdit->installEventFilter(this);
    connect(m_pathEdit, &QLineEdit::returnPressed, this, [this] {
        // The drop-down's Enter chose a path: it is in the field now, and goes the same way.
        const QString path = m_pathEdit->text().trimmed();
        endPathEdit();
        if (path.isEmpty()) return;
        userAction(m_window, [&] {
            if (busy() || !m_session.isOpen()) return;
            m_session.unlessClosed([&] { ListRemoteDirectory(path); });
            // Kept once it was reached, the latest first.
            m_typedPaths->setStringList(rememberRecent(m_typedPaths->stringList(), path, PathsKept, Qt::CaseSensitive));
        });
    });
}

bool RemoteBrowser::pathEditEvent(QObject* watched, QEvent* event) {
    if (watched == m_pathEdit) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                endPathEdit();
                return true;
            }
            if (key->key() == Qt::Key_Down && !m_pathEdit->completer()->popup()->isVisible()) {
                // The paths typed before, all of them.
                m_pathEdit->completer()->setCompletionPrefix(QString());
                m_pathEdit->completer()->complete();
                return true;
            }
        }
        if (event->type() == QEvent::FocusOut && !m_pathEdit->completer()->popup()->isVisible()) endPathEdit();
        return false;
    }
    if ((watched == m_ui.ServerDirectoryLabel || watched == m_ui.FTPSelectedFile) &&
        event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        startPathEdit();
        return true;
    }
    return false;
}

void RemoteBrowser::startPathEdit() {
    if (!m_session.isOpen()) return;
    m_pathEdit->setText(m_ui.FTPSelectedFile->text());
    m_ui.FTPSelectedFile->hide();
    m_pathEdit->show();
    m_pathEdit->setFocus();
    m_pathEdit->selectAll();
}

void RemoteBrowser::endPathEdit() {
    if (m_pathEdit->isHidden()) return;
    m_pathEdit->hide();
    m_ui.FTPSelectedFile->show();
}

QStringList RemoteBrowser::typedPaths() const {
    return m_typedPaths->stringList();
}

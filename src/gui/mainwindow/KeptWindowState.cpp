/*
 * Keeps the window's geometry and splitter layouts, the last local folder, the recent addresses
 * and each login's last remote folder in a SettingsFile between runs. restoreSize must come before
 * restorePlace, since it sets the kept rectangle that restorePlace moves the window to.
 * rememberLogin sets the key that rememberRemoteFolder writes under, and forgetLogin clears it, so
 * folders are kept only while a login is current. Every write goes through write, which runs
 * inside guarded on the window.
 */
#include "gui/mainwindow/KeptWindowState.h"

#include "core/ftp/ConnectionSettings.h"
#include "core/settings/KeptState.h"
#include "core/settings/SettingsFile.h"
#include "gui/common/Guard.h"

#include <QFileInfo>
#include <QScreen>
#include <QSplitter>

namespace {

const QString recentKey = QStringLiteral("ConnectBar/RecentAddresses");
const QString localFolderKey = QStringLiteral("Window/LocalFolder");

// The key comes from the splitter's objectName, so each splitter needs a distinct name to keep its
// own state.
QString splitKey(const QSplitter* splitter) {
    return QStringLiteral("Window/Splits/") + splitter->objectName();
}

} // namespace

KeptWindowState::KeptWindowState(SettingsFile& file, QWidget* window)
    : QObject(window), m_file(file), m_window(window) {
    m_recentAddresses = m_file.readList(recentKey).value_or(QStringList());
}

void KeptWindowState::restoreSize() {
    QScreen* screen = m_window->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 558);
    const auto x = m_file.readInt(QStringLiteral("Window/X"), -100000, 100000);
    const auto y = m_file.readInt(QStringLiteral("Window/Y"), -100000, 100000);
    const auto width = m_file.readInt(QStringLiteral("Window/Width"), 100, 100000);
    const auto height = m_file.readInt(QStringLiteral("Window/Height"), 100, 100000);
    // The kept rectangle is used only when all four values are read; if any is missing, the
    // first-start size is used and m_kept stays an invalid QRect.
    if (x && y && width && height) {
        m_kept = fitKeptWindow(QRect(*x, *y, *width, *height), area);
        m_window->resize(m_kept.size());
    } else {
        m_window->resize(firstWindowSize(area));
    }
}

void KeptWindowState::restorePlace() {
    // With no kept rectangle, the window stays where the window system placed it.
    if (m_kept.isValid()) m_window->move(m_kept.topLeft());
    for (QSplitter* splitter : m_window->findChildren<QSplitter*>())
        if (const auto state = m_file.readBytes(splitKey(splitter))) splitter->restoreState(*state);
}

void KeptWindowState::saveWindow() {
    write(QStringLiteral("Window/X"), m_window->x());
    write(QStringLiteral("Window/Y"), m_window->y());
    write(QStringLiteral("Window/Width"), m_window->width());
    write(QStringLiteral("Window/Height"), m_window->height());
    for (const QSplitter* splitter : m_window->findChildren<QSplitter*>())
        write(splitKey(splitter), splitter->saveState());
}

void KeptWindowState::write(const QString& key, const QVariant& value) {
    guarded(m_window, [&] { m_file.write(key, value); });
}

QString KeptWindowState::localFolder() {
    const QString folder = m_file.readText(localFolderKey).value_or(QString());
    // A kept folder that has since gone, or one that was never kept, yields an empty text.
    return QFileInfo(folder).isDir() ? folder : QString();
}

void KeptWindowState::rememberLocalFolder(const QString& path) {
    if (!path.isEmpty()) write(localFolderKey, path);
}

void KeptWindowState::rememberLogin(const ConnectionSettings& login) {
    m_loginKey = remoteFolderKey(login.host, login.port, login.user);
    const QStringList recent = rememberAddress(m_recentAddresses, login.host);
    // When rememberAddress gives back the same list, neither the signal nor the write happens, but
    // the login key above is still updated.
    if (recent == m_recentAddresses) return;
    m_recentAddresses = recent;
    emit recentAddressesChanged(m_recentAddresses);
    write(recentKey, m_recentAddresses);
}

void KeptWindowState::forgetLogin() {
    m_loginKey.clear();
}

void KeptWindowState::rememberRemoteFolder(const QString& path) {
    // Before any login, or after forgetLogin, nothing is written.
    if (!m_loginKey.isEmpty() && !path.isEmpty()) write(m_loginKey, path);
}

QString KeptWindowState::remoteFolder(const ConnectionSettings& login) {
    return m_file.readText(remoteFolderKey(login.host, login.port, login.user)).value_or(QString());
}

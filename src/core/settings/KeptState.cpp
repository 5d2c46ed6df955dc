/*
 * Pure helpers for what the window brings back next run: a first size, a kept rectangle fitted to
 * today's work area, recent-entry lists newest first, and the settings key for a login's last
 * remote folder.
 */
#include "core/settings/KeptState.h"

#include "core/base/WindowOutline.h"

#include <QUrl>
#include <algorithm>

QSize firstWindowSize(const QRect& workArea) {
    // Integer arithmetic: a 1920×1080 work area gives 1536×864.
    return QSize(workArea.width() * 4 / 5, workArea.height() * 4 / 5);
}

QRect fitKeptWindow(const QRect& kept, const QRect& workArea) {
    const QSize size(std::min(kept.width(), workArea.width()), std::min(kept.height(), workArea.height()));
    return keepOnScreen(QRect(kept.topLeft(), size), workArea);
}

QStringList rememberRecent(QStringList recent, const QString& text, int max, Qt::CaseSensitivity cs) {
    const QString added = text.trimmed();
    if (added.isEmpty()) return recent;
    recent.removeIf([&](const QString& a) { return a.compare(added, cs) == 0; });
    recent.prepend(added);
    while (recent.size() > max)
        recent.removeLast();
    return recent;
}

QStringList rememberAddress(QStringList addresses, const QString& address, int max) {
    return rememberRecent(std::move(addresses), address, max, Qt::CaseInsensitive);
}

QString remoteFolderKey(const QString& host, quint16 port, const QString& user) {
    // The host is trimmed and lower-cased, so "Example.org" and "example.org " share one key;
    // percent-encoding keeps "/" in the login from splitting the key into groups.
    const QString login = user + u'@' + host.trimmed().toLower() + u':' + QString::number(port);
    return QStringLiteral("RemoteFolders/") + QString::fromLatin1(QUrl::toPercentEncoding(login));
}

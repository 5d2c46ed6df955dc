#include "core/settings/KeptState.h"

#include "core/base/WindowOutline.h"

#include <QUrl>
#include <algorithm>

QSize firstWindowSize(const QRect& workArea) {
    return QSize(workArea.width() * 4 / 5, workArea.height() * 4 / 5);
}

QRect fitKeptWindow(const QRect& kept, const QRect& workArea) {
    const QSize size(std::min(kept.width(), workArea.width()), std::min(kept.height(), workArea.height()));
    return keepOnScreen(QRect(kept.topLeft(), size), workArea);
}

QStringList rememberAddress(QStringList addresses, const QString& address, int max) {
    const QString added = address.trimmed();
    if (added.isEmpty()) return addresses;
    addresses.removeIf([&](const QString& a) { return a.compare(added, Qt::CaseInsensitive) == 0; });
    addresses.prepend(added);
    while (addresses.size() > max)
        addresses.removeLast();
    return addresses;
}

QString remoteFolderKey(const QString& host, quint16 port, const QString& user) {
    const QString login = user + u'@' + host.trimmed().toLower() + u':' + QString::number(port);
    return QStringLiteral("RemoteFolders/") + QString::fromLatin1(QUrl::toPercentEncoding(login));
}

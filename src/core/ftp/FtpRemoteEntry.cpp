#include "core/ftp/FtpRemoteEntry.h"

namespace {

RemoteEntry::Kind kindOf(TIdDirItemType type) {
    switch (type) {
    case ditDirectory:
        return RemoteEntry::Kind::Folder;
    case ditFile:
        return RemoteEntry::Kind::File;
    case ditSymbolicLink:
    case ditSymbolicLinkDir:
        return RemoteEntry::Kind::Link;
    default:
        return RemoteEntry::Kind::Other;
    }
}

// The parse decodes a target as the listing's names: one byte per character, or UTF-8.
QByteArray targetBytes(const QString& text, bool utf8) {
    if (utf8) return text.toUtf8();
    for (const QChar c : text)
        if (c.unicode() > 0xFF) return text.toUtf8();
    return text.toLatin1();
}

} // namespace

int unixModeBits(QStringView text) {
    if (text.size() < 10) return -1;
    int mode = 0;
    for (int c = 0; c < 3; ++c) {
        const QChar r = text[1 + 3 * c], w = text[2 + 3 * c], x = text[3 + 3 * c];
        const int shift = 3 * (2 - c);
        if (r == u'r')
            mode |= 4 << shift;
        else if (r != u'-')
            return -1;
        if (w == u'w')
            mode |= 2 << shift;
        else if (w != u'-')
            return -1;
        // s and t: execute and the special bit; S and T: the special bit alone.
        if (!QStringView(u"xsStT-").contains(x)) return -1;
        if (x == u'x' || x == u's' || x == u't') mode |= 1 << shift;
        if (c < 2 ? (x == u's' || x == u'S') : (x == u't' || x == u'T')) mode |= 04000 >> c;
    }
    return mode;
}

std::optional<RemoteEntry> remoteEntry(const TIdFTPListItem& item, bool utf8) {
    // Some servers name the listed folder (MLSD cdir) by its path; no entry of a folder holds a "/".
    if (item.RawName == "." || item.RawName == ".." || item.RawName.contains('/')) return std::nullopt;
    RemoteEntry entry;
    entry.name = item.RawName;
    entry.kind = kindOf(item.ItemType);
    entry.size = item.Size;
    if (!isZeroDate(item.ModifiedDate)) entry.time = item.ModifiedDate.toUTC();
    entry.mode = unixModeBits(item.PermissionDisplay);
    if (!item.LinkTarget.isEmpty()) entry.linkTarget = targetBytes(item.LinkTarget, utf8);
    return entry;
}

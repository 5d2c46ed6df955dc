#include "core/ftp/FtpRemoteEntry.h"

#include "core/remote/ModeText.h"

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

std::optional<RemoteEntry> remoteEntry(const TIdFTPListItem& item, bool utf8) {
    // Some servers name the listed folder (MLSD cdir) by its path; no entry of a folder holds a "/".
    if (item.RawName == "." || item.RawName == ".." || item.RawName.contains('/')) return std::nullopt;
    RemoteEntry entry;
    entry.name = item.RawName;
    entry.kind = kindOf(item.ItemType);
    entry.size = item.Size;
    if (!isZeroDate(item.ModifiedDate)) entry.time = item.ModifiedDate.toUTC();
    entry.mode = permissionBits(item.PermissionDisplay);
    if (!item.LinkTarget.isEmpty()) entry.linkTarget = targetBytes(item.LinkTarget, utf8);
    return entry;
}

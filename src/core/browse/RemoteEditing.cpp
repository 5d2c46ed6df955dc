/*
 * Pure helpers behind the remote file operations: naming a new folder, widening a folder's mode,
 * detecting name clashes in a listing, and comparing or nesting server paths. None of them talks
 * to the server; they work on listings and path texts only.
 */
#include "core/browse/RemoteEditing.h"

#include "core/browse/RemoteListing.h"
#include "core/tables/Table.h"

QString newFolderCaption(const QStringList& captions) {
    qsizetype count = 0;
    for (const QString& caption : captions)
        if (caption.contains(u"New", Qt::CaseSensitive)) ++count;
    return count == 0 ? QStringLiteral("New") : QStringLiteral("New_") + QString::number(count);
}

int folderMode(int mode) {
    // Every read bit, shifted two places right, lands on the execute bit of its class: 0644 gives
    // 0151 & 0111 = 0111, and 0644 | 0111 = 0755.
    return mode | ((mode >> 2) & 0111);
}

NameClash nameClash(const QList<NamedEntry>& listing, const NamedEntry& incoming) {
    for (const NamedEntry& entry : listing)
        if (entry.name == incoming.name)
            return entry.folder || incoming.folder ? NameClash::Folder : NameClash::FileOnFile;
    return NameClash::None;
}

QList<NamedEntry> listedEntries(const TTable& permissions) {
    // Name and type of a listing row; the type is "Root" and "Dir Up" for "." and "..".
    constexpr int nameField = 1, typeField = 2;
    QList<NamedEntry> entries;
    for (int row = 0; row < permissions.recordCount(); ++row) {
        const QString type = permissions.value(row, typeField).toString();
        if (type == u"Root" || type == u"Dir Up") continue;
        entries << NamedEntry{permissions.value(row, nameField).toString(), type == u"<DIR>"};
    }
    return entries;
}

namespace {

QString withoutTrailingSlash(QString path) {
    // The size check keeps a lone "/" as the root instead of reducing it to an empty text.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

bool sameRemoteFolder(const QString& a, const QString& b) {
    return withoutTrailingSlash(a) == withoutTrailingSlash(b);
}

QString copiedFolderHolding(const QString& target, const QString& sourceFolder,
                            const QStringList& copiedFolders) {
    const QString here = withoutTrailingSlash(target);
    for (const QString& name : copiedFolders) {
        const QString folder = JoinRemotePath(withoutTrailingSlash(sourceFolder), name);
        // The added "/" keeps siblings apart: with source "/pub" and name "a", the target
        // "/pub/a/x" is held by "/pub/a" but "/pub/ab" is not.
        if (here == folder || here.startsWith(folder + u'/')) return folder;
    }
    return QString();
}

#include "core/transfer/DownloadList.h"

#include "core/base/Errors.h"
#include "core/ftp/FtpSession.h"
#include "core/ftp/RemotePath.h"
#include "core/ftp/TIdFTP.h"
#include "core/remote/RemoteSession.h"
#include "core/tables/Table.h"
#include "core/transfer/JobRows.h"
#include "core/transfer/RemoteChanges.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

bool isLink(const RemoteEntry& e) {
    return e.kind == RemoteEntry::Kind::Link;
}

bool isFolder(const RemoteEntry& e) {
    return e.kind == RemoteEntry::Kind::Folder;
}

class RemoteWalk {
public:
    RemoteWalk(RemoteSession& session, TTable& events, ListBuild& build, const ListOptions& options)
        : m_session(session), m_events(events), m_build(build), m_options(options) {}

    // Rows for everything inside `folder` (text and raw path), relative local folder `local`.
    void walk(const QString& folder, const QByteArray& rawFolder, const QString& local, int depth) {
        if (m_options.cancelled && m_options.cancelled())
            throw QeltoError(QStringLiteral("Job cancelled"), ErrorCategory::Aborted);
        if (depth > m_options.maxDepth)
            throw QeltoError(QStringLiteral("The folder %1 lies more than %2 levels deep: the list was not made")
                                 .arg(folder)
                                 .arg(m_options.maxDepth));
        m_session.changeFolder(rawFolder);
        const QList<RemoteEntry> entries = listHere(folder); // kept: the walk lists deeper folders
        for (const RemoteEntry& e : entries)
            if (!isFolder(e) && usable(e, folder)) add(e, folder, rawFolder, local);
        for (const RemoteEntry& e : entries) {
            if (!isFolder(e) || !usable(e, folder) || !add(e, folder, rawFolder, local)) continue;
            walk(folder + u'/' + e.text, joinRemotePath(rawFolder, e.name), local + e.text + u'/', depth + 1);
        }
    }

    // The entries of the current folder (`folder` names it in reports), each with its name as text.
    // Where links must be told apart and the listing came from FTP's MLSD, which describes a link by what
    // it leads to, the plain LIST of the folder settles each entry: a link there is a link here, and a
    // folder it does not show as a folder is left out. Only the walks that ask pay for the second listing.
    QList<RemoteEntry> listHere(const QString& folder) {
        QList<RemoteEntry> entries = m_session.list(QByteArray());
        for (RemoteEntry& e : entries)
            e.text = m_session.entryText(e);
        auto* ftp = dynamic_cast<FtpSession*>(&m_session);
        if (!m_options.confirmLinks || !ftp || !ftp->ftp().ListResult().mlsd || entries.isEmpty())
            return entries;
        const bool mlis = ftp->ftp().useMLIS();
        ftp->ftp().setUseMLIS(false);
        QList<RemoteEntry> plain;
        try {
            plain = ftp->list(QByteArray());
        } catch (...) {
            ftp->ftp().setUseMLIS(mlis);
            throw;
        }
        ftp->ftp().setUseMLIS(mlis);
        QSet<QByteArray> folders, links;
        for (const RemoteEntry& e : std::as_const(plain)) {
            if (isFolder(e)) folders.insert(e.name);
            if (isLink(e)) links.insert(e.name);
        }
        QList<RemoteEntry> settled;
        settled.reserve(entries.size());
        for (RemoteEntry& e : entries) {
            if (links.contains(e.name)) {
                e.kind = RemoteEntry::Kind::Link;
            } else if (isFolder(e) && !folders.contains(e.name)) {
                m_build.skipped << folder + u'/' + e.text +
                                       QStringLiteral(" (a folder the plain listing does not show as one)");
                continue;
            }
            settled << e;
        }
        return settled;
    }

    bool usable(const RemoteEntry& e, const QString& folder) {
        if (e.name == "." || e.name == "..") return false;
        if (isLink(e) && !m_options.linksAsFiles) {
            m_build.skipped << folder + u'/' + e.text + QStringLiteral(" (a link)");
            return false;
        }
        // The text becomes a local path, the bytes a server path: neither may leave the folder.
        if (!isSafeRemoteName(e.text) || !isSafeRawName(e.name)) {
            m_build.skipped << folder + u'/' + e.text + QStringLiteral(" (not a usable file name)");
            return false;
        }
        return true;
    }

    // Writes the row; false when its local path is taken by an earlier row (the row is then left out).
    bool add(const RemoteEntry& e, const QString& folder, const QByteArray& rawFolder, const QString& local) {
        const JobRow row = remoteJobRow(m_session, e, folder, local);
        if (m_options.localNames != LocalNames::Unchecked) {
            const QString key = m_options.localNames == LocalNames::IgnoreCase ? row.local.toCaseFolded() : row.local;
            const auto earlier = m_locals.constFind(key);
            if (earlier != m_locals.cend()) {
                m_build.skipped << row.remote + QStringLiteral(" (its local name is the one of %1)").arg(*earlier);
                return false;
            }
            m_locals.insert(key, row.remote);
        }
        appendJobRow(m_events, row);
        m_build.rawRemote.append(joinRemotePath(rawFolder, e.name));
        m_build.sizes.append(row.size);
        return true;
    }

private:
    RemoteSession& m_session;
    TTable& m_events;
    ListBuild& m_build;
    const ListOptions& m_options;
    QHash<QString, QString> m_locals; // local path (folded when the file system ignores case) -> remote path
};

} // namespace

ListBuild buildDownloadList(RemoteSession& session, const QList<RemoteSelection>& selection, TTable& events,
                            const ListOptions& options) {
    ListBuild build;
    events.emptyDataSet();
    const QByteArray rawStart = absoluteCurrentFolder(session);
    const QString start = session.nameText(rawStart);
    build.folder = start;
    build.rawFolder = rawStart;
    const QString base = start == u"/" ? QString() : start;
    RemoteWalk walk(session, events, build, options);
    // The selection's own entries, as the listing of the current folder describes them.
    const QList<RemoteEntry> here = walk.listHere(base);
    auto find = [&](const RemoteSelection& s) -> const RemoteEntry* {
        for (const RemoteEntry& e : here)
            if (e.name == s.rawName || (s.rawName.isEmpty() && e.text == s.name)) return &e;
        return nullptr;
    };
    QList<const RemoteEntry*> folders, files;
    for (const RemoteSelection& s : selection) {
        if (s.name == u"." || s.name == u"..") continue;
        // A name that can be no entry of the folder (the listing leaves such names out) is no row.
        if (!isSafeRemoteName(s.name) || (!s.rawName.isEmpty() && !isSafeRawName(s.rawName))) {
            build.skipped << base + u'/' + s.name + QStringLiteral(" (not a usable file name)");
            continue;
        }
        const RemoteEntry* e = find(s);
        if (!e) {
            // Left out by the plain listing (and said so), or gone.
            if (options.confirmLinks && !build.skipped.isEmpty()) continue;
            throw QeltoError(QStringLiteral("\"%1\" is no longer in the folder %2").arg(s.name, start));
        }
        if (!walk.usable(*e, base)) continue;
        (isFolder(*e) ? folders : files) << e;
    }
    QList<const RemoteEntry*> written;
    for (const RemoteEntry* e : folders)
        if (walk.add(*e, base, rawStart, QString())) written << e;
    try {
        for (const RemoteEntry* e : written)
            walk.walk(base + u'/' + e->text, joinRemotePath(rawStart, e->name), e->text + u'/', 1);
    } catch (...) {
        // However the walk ended, the session goes back to where the selection was made.
        if (session.isOpen()) {
            try {
                session.changeFolder(rawStart);
            } catch (const QeltoError&) {
            }
        }
        throw;
    }
    for (const RemoteEntry* e : files)
        walk.add(*e, base, rawStart, QString());
    if (!written.isEmpty()) session.changeFolder(rawStart);
    events.first();
    return build;
}

QByteArray absoluteCurrentFolder(RemoteSession& session) {
    const QByteArray folder = session.currentFolder();
    if (!folder.startsWith('/'))
        throw QeltoError(QStringLiteral("The server does not say which folder is current (its PWD reply names no "
                                        "absolute path), so no job can be made here"),
                         ErrorCategory::Protocol);
    return folder;
}

QString absoluteCurrentDir(RemoteSession& session) {
    return session.nameText(absoluteCurrentFolder(session));
}

bool folderIgnoresCase(const QString& folder) {
    const QString lower = QStringLiteral("/.qelto-case-%1").arg(QCoreApplication::applicationPid());
    QFile probe(folder + lower);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    probe.close();
    const bool ignores = QFile::exists(folder + lower.toUpper());
    probe.remove();
    return ignores;
}

// Driver of bench/sftp.sh: one SFTP download or upload through SftpSession, login included, as the
// peers it is timed against do it.
//   bench_sftp_copy get|put <port> <user> <ssh folder> <remote path> <local path>
// Logs in on 127.0.0.1 with the keys of <ssh folder> (no agent), trusting the server's key, and
// prints the seconds the transfer itself took.
#include "core/base/Errors.h"
#include "core/sftp/SftpSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7 || (args[1] != u"get" && args[1] != u"put")) {
        std::fprintf(stderr, "usage: bench_sftp_copy get|put <port> <user> <ssh folder> <remote> <local>\n");
        return 2;
    }
    ConnectionSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = quint16(args[2].toUInt());
    settings.user = args[3];
    SftpOptions options;
    options.sshFolder = args[4];
    options.knownHostsFile = args[4] + QStringLiteral("/qelto_known_hosts");
    options.useAgent = false;
    SftpSession session;
    session.acceptUnknownHostKey = [](const QString&, const QString&) { return true; };
    session.configure(settings, options);
    try {
        session.open();
        QFile local(args[6]);
        const bool get = args[1] == u"get";
        if (!local.open(get ? QIODevice::WriteOnly : QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(args[6]));
            return 1;
        }
        QElapsedTimer clock;
        clock.start();
        if (get)
            session.download(QFile::encodeName(args[5]), local, 0);
        else
            session.upload(local, QFile::encodeName(args[5]), 0);
        local.close();
        std::printf("%.3f\n", double(clock.nsecsElapsed()) / 1e9);
        session.close();
    } catch (const QeltoError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

#include "core/ftp/FtpDeviceTransfer.h"

#include "core/ftp/FtpTransfer.h"
#include "core/ftp/TIdFTP.h"

namespace {

// TIdFTP keeps its transfer side (FtpControl) to the transfers it starts itself, and those take named
// files. A device transfer is the same FtpTransfer over the same control connection, so it reaches that
// side the one way the language leaves; FtpTransfer::run still registers with the connection, which
// refuses it while another command or transfer runs.
FtpControl& transferSide(TIdFTP& ftp) {
    return (FtpControl&)ftp; // NOLINT(cppcoreguidelines-pro-type-cstyle-cast): private base
}

} // namespace

void downloadInto(TIdFTP& ftp, const QByteArray& source, QIODevice& target, qint64 offset) {
    FtpTransfer(transferSide(ftp), FtpTransfer::Download, "RETR " + source)
        .run(target, offset > 0 ? offset : -1);
}

void uploadFrom(TIdFTP& ftp, QIODevice& source, const QByteArray& destination, qint64 offset) {
    if (destination.isEmpty()) throw QeltoError(QStringLiteral("The destination filename can not be empty"));
    FtpTransfer(transferSide(ftp), FtpTransfer::Upload, (offset > 0 ? "APPE " : "STOR ") + destination)
        .run(source);
}

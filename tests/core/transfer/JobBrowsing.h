#pragma once

// The browsing connection the job tests hand to the list builders and the jobs.

#include "core/ftp/FtpSession.h"
#include "core/ftp/TIdFTP.h"

// The window's FTP session, its client starting in ASCII as a bare one does: the scripted dialogues
// stay as they were written for a bare client.
class JobBrowsing : public FtpSession {
public:
    JobBrowsing() : FtpSession(QStringLiteral("MS Windows")) { ftp().setTransferType(ftASCII); }
};

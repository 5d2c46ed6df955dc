/*
 * Builds the default SFTP options: the data folder's known_hosts, the user's ~/.ssh folder, and
 * the agent on.
 */
#include "core/sftp/SftpOptions.h"

#include "core/base/DataFolder.h"

#include <QDir>

SftpOptions SftpOptions::defaults() {
    SftpOptions options;
    options.knownHostsFile = dataFolderPath() + QStringLiteral("/known_hosts");
    options.sshFolder = QDir::homePath() + QStringLiteral("/.ssh");
    return options;
}

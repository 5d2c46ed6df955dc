#pragma once

#include <QString>

// What an SFTP connection needs besides the connection settings: where host keys are kept and which of
// the user's own credentials it may use.
struct SftpOptions {
    // Qelto's own known-hosts file: keys the user accepted are added to it (mode 0600).
    QString knownHostsFile;
    // The user's OpenSSH folder: its known_hosts is read (never written) and its id_ed25519, id_ecdsa
    // and id_rsa are offered to the server.
    QString sshFolder;
    // Whether the SSH agent (SSH_AUTH_SOCK) is asked for keys.
    bool useAgent = true;

    // <data folder>/known_hosts and ~/.ssh, with the agent.
    static SftpOptions defaults();

    bool operator==(const SftpOptions&) const = default;
};

/*
 * Maps the connection settings onto a TIdFTP connection and translates between the protocol choice
 * and the TLS mode. The settings are a plain value, so applyTo can run again before each connect.
 * protocol and setProtocol are written so that reading the protocol and setting it back leaves the
 * TLS mode unchanged.
 */
#include "core/ftp/ConnectionSettings.h"

#include "core/ftp/TIdFTP.h"

TlsMode tlsModeBeside(TlsMode mode, bool encrypted) {
    // An unencrypted connection keeps its mode, and so does implicit TLS. An encrypted explicit
    // connection gets Require, for example Explicit becomes Require.
    if (!encrypted || mode == TlsMode::Implicit) return mode;
    return TlsMode::Require;
}

void ConnectionSettings::applyTo(TIdFTP& ftp) const {
    ftp.setHost(host);
    ftp.setPort(port);
    ftp.setUsername(user);
    ftp.setPassword(password);
    ftp.setAccount(account);
    ftp.setTryNATFastTrack(tryNATFastTrack); // before passive: fast-tracking forces passive mode
    // Passive is skipped when fast-tracking is on, so a false passive flag cannot undo the passive
    // mode that fast-tracking forced.
    if (!tryNATFastTrack) ftp.setPassive(passive);
    ftp.setTransferType(transferType);
    ftp.proxySettings() = proxy;
    ftp.setReadTimeout(readTimeout);
    ftp.setListenTimeout(listenTimeout);
    ftp.setTransferTimeout(transferTimeout);
    ftp.setConnectTimeLimit(connectTimeLimit);
    ftp.setDataPort(dataPort);
    ftp.setDataPortMin(dataPortMin);
    ftp.setDataPortMax(dataPortMax);
    ftp.setUseExtensionDataPort(useExtensionDataPort);
    ftp.setUseHOST(useHOST);
    ftp.setUseMLIS(useMLIS);
    ftp.setAutoIssueFEAT(autoIssueFEAT);
    ftp.setIPVersion(ipVersion);
    ftp.setTlsMode(tls);
    // An empty path gives a default-constructed store.
    ftp.setTrustStore(trustStorePath.isEmpty() ? TlsTrustStore() : TlsTrustStore(trustStorePath));
    ftp.setPinnedCertificate(pinnedCertificate);
}

RemoteProtocol ConnectionSettings::protocol() const {
    if (sftp) return RemoteProtocol::Sftp;
    switch (tls) {
    case TlsMode::None: return RemoteProtocol::Ftp;
    case TlsMode::Implicit: return RemoteProtocol::FtpsImplicit;
    case TlsMode::Explicit:
    // Explicit and Require both read as explicit FTPS.
    case TlsMode::Require: break;
    }
    return RemoteProtocol::FtpsExplicit;
}

void ConnectionSettings::setProtocol(RemoteProtocol protocol) {
    sftp = protocol == RemoteProtocol::Sftp;
    switch (protocol) {
    case RemoteProtocol::Ftp: tls = TlsMode::None; break;
    case RemoteProtocol::FtpsExplicit:
        // Require is kept, so that reading the protocol and setting it back does not loosen
        // Require to Explicit.
        if (tls != TlsMode::Require) tls = TlsMode::Explicit;
        break;
    case RemoteProtocol::FtpsImplicit: tls = TlsMode::Implicit; break;
    // SFTP leaves the TLS mode as it was, since SFTP does not use it.
    case RemoteProtocol::Sftp: break;
    }
}

#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;
class TIdFTP;

// Downloads and uploads of a connection between the server and an open device instead of a named
// local file: the caller owns the device, its position and what becomes of a half-done transfer.
// Both run over the connection's own data transfer (passive or active, TLS, cancel, Abort) and throw
// as TIdFTP::Get and Put do.

// RETR `source` into `target` at its position; `offset` > 0 sends REST first, and a server that
// refuses REST fails the call rather than sending the file from its start.
void downloadInto(TIdFTP& ftp, const QByteArray& source, QIODevice& target, qint64 offset);

// What `source` holds from its position on: STOR makes `destination` afresh; with `offset` > 0, APPE
// adds it to the server's file, which holds `offset` bytes.
void uploadFrom(TIdFTP& ftp, QIODevice& source, const QByteArray& destination, qint64 offset);

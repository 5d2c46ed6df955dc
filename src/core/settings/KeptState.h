#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// Rules for what the window keeps from one run to the next: its size and place, the connect bar's
// recent addresses and the remote folder shown last per login.

// The window's first size: about 80 % of the work area, but never larger than the work area.
QSize firstWindowSize(const QRect& workArea);

// A kept window rectangle as it is shown again: at most as large as the work area (a smaller screen
// than last time) and moved wholly into it.
QRect fitKeptWindow(const QRect& kept, const QRect& workArea);

// A list of recent texts with `text` (trimmed) first: each text once, as `cs` compares them, at most
// `max`. An empty text changes nothing.
QStringList rememberRecent(QStringList recent, const QString& text, int max, Qt::CaseSensitivity cs);

// The recent addresses with `address` first: each address once (letter case ignored), at most `max`.
// An empty address changes nothing.
QStringList rememberAddress(QStringList addresses, const QString& address, int max = 10);

// The settings key of the last remote folder of a login (user, server and port), safe as one key.
QString remoteFolderKey(const QString& host, quint16 port, const QString& user);

#pragma once

#include <QString>

// Permission modes as listings show them and servers take them, whatever the protocol.

// The mode bits (0 to 07777) of a listing's permission text: character 1 is the entry type, then the
// user, group and others triplets. "r", "w" and "x" set their bit; "s" and "t" count as execute and
// keep the set-user-ID, set-group-ID or sticky bit, "S" and "T" keep only the special bit. Anything
// else, and positions past the end of the text, leave a bit clear.
int permissionMode(const QString& text);

// Whether `text` is a mode text at all ("-rwxr-xr-x", an ACL mark after it allowed). Servers that
// send RFC 3659 "perm" facts ("adfrw") give texts that say nothing about the mode bits.
bool isPermissionText(const QString& text);

// The octal text of a mode: three digits, or four when a special bit is set ("755", "4755").
QString octalText(int mode);

// The mode bits of a permission text, or -1 when the text says nothing about the mode.
int permissionBits(const QString& text);

// The permission text of a mode as listings show it, with `type` as its first character ('d', 'l' or
// '-'); empty for an unknown mode (-1).
QString permissionText(int mode, char type);

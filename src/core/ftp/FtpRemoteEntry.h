#pragma once

#include "core/ftp/ListParse.h"
#include "core/remote/RemoteSession.h"

#include <optional>

// A listed entry as every protocol's session hands it out, from the FTP listing parse: the name's bytes,
// the kind, the size, the time in UTC, the mode bits of a Unix permission text (LIST, or MLSD's
// unix.mode) and a link's target. `utf8`: the listing came over a connection that spoke UTF-8, which
// is how a LIST link target's bytes are told from its text. Nothing for the listed folder itself or its
// parent ("." and "..", or a folder named by its path).
std::optional<RemoteEntry> remoteEntry(const TIdFTPListItem& item, bool utf8);

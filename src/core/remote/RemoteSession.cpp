// The interface's signals are made by moc; this file gives the library its one translation unit.
#include "core/remote/RemoteSession.h"

// Refused in the Windows syntax check: MinGW-w64 ships a unistd.h of its own,
// so this stands first on the include path to catch a POSIX idea above the
// platform layer (only src/platform/posix/ may include it). zlib's zconf.h
// includes it for itself (ZCONF_H is defined by then): that one passes.
#ifdef ZCONF_H
#include_next <unistd.h>
#else
#error "unistd.h is a POSIX header: only src/platform/posix/ may include it"
#endif

// Refused in the Windows syntax check: MinGW-w64 ships a sys/file.h of its own, so
// this stands first on the include path to catch a POSIX idea above the
// platform layer (only src/platform/posix/ may include it).
#error "sys/file.h is a POSIX header: only src/platform/posix/ may include it"

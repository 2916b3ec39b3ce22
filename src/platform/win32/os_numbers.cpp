// The Win32 numbers of platform/fs.h: ERROR_TIMEOUT, and the error of one of
// the backend's own codes as a failed call reports it (FormatMessageW).
#include <windows.h>

#include "platform/fs.h"
#include "platform/win32/os_error.h"

namespace morvane::platform {

const int kOsErrorTimeout = ERROR_TIMEOUT;

OsError os_error_of(int code) { return win32::os_error(static_cast<std::uint32_t>(code)); }

}  // namespace morvane::platform

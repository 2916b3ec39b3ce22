// The path separator of the Win32 backend ("/" is taken as one too, as
// Win32 takes it). No Win32 call.
#include "platform/fs.h"

namespace morvane::platform {

const char kPathSeparator = '\\';

}  // namespace morvane::platform

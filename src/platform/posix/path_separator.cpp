// The path separator of the posix backend ("\" is taken as one too, as
// paths built the Windows way use it). No system call.
#include "platform/fs.h"

namespace morvane::platform {

const char kPathSeparator = '/';

}  // namespace morvane::platform

// Local stream sockets of platform/local_socket.h on Win32: not built yet.
// Windows 10 has them through Winsock's AF_UNIX (afunix.h); until that body
// is written, listening and connecting fail with WSAEAFNOSUPPORT, so only the
// simulated keyboard's feed for tools and tests is missing on this backend.
#include "platform/local_socket.h"

#include "platform/win32/os_error.h"

namespace morvane::platform {

namespace {
constexpr std::uint32_t kWsaAddressFamilyNotSupported = 10047;  // WSAEAFNOSUPPORT
}  // namespace

OsResult<std::unique_ptr<LocalListener>> local_listen(std::string_view) {
  return std::unexpected(win32::os_error("socket", kWsaAddressFamilyNotSupported));
}

OsResult<std::unique_ptr<LocalStream>> local_connect(std::string_view) {
  return std::unexpected(win32::os_error("socket", kWsaAddressFamilyNotSupported));
}

}  // namespace morvane::platform

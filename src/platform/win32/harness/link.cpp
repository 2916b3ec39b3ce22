// Links of platform/harness.h on Win32: CreateSymbolicLinkW, and for a
// folder where the user may not make symbolic links, a junction: an empty
// folder given a mount-point reparse point (FSCTL_SET_REPARSE_POINT). Under
// wine 8 neither exists.
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "platform/harness.h"
#include "platform/win32/os_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"
#include "platform/win32/harness/wine.h"

namespace morvane::platform {

namespace {

// The mount-point reparse buffer as documented: tag, data length, a reserved
// word, then the substitute name ("\??\" + the target) and the print name,
// each NUL-terminated, located by four offsets and lengths in bytes.
std::vector<char> mount_point_buffer(const std::wstring& target) {
  const std::wstring substitute = L"\\??\\" + target;
  const auto sub_bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  const auto print_bytes = static_cast<WORD>(target.size() * sizeof(wchar_t));
  const WORD path_bytes = static_cast<WORD>(sub_bytes + sizeof(wchar_t) + print_bytes + sizeof(wchar_t));
  constexpr std::size_t kHeader = 8, kOffsets = 8;
  std::vector<char> buf(kHeader + kOffsets + path_bytes, '\0');
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  const WORD data_length = static_cast<WORD>(kOffsets + path_bytes);
  const WORD offsets[4] = {0, sub_bytes, static_cast<WORD>(sub_bytes + sizeof(wchar_t)), print_bytes};
  std::memcpy(buf.data(), &tag, sizeof tag);
  std::memcpy(buf.data() + 4, &data_length, sizeof data_length);
  std::memcpy(buf.data() + kHeader, offsets, sizeof offsets);
  std::memcpy(buf.data() + kHeader + kOffsets, substitute.data(), sub_bytes);
  std::memcpy(buf.data() + kHeader + kOffsets + offsets[2], target.data(), print_bytes);
  return buf;
}

OsResult<void> make_junction(const std::wstring& target, const std::wstring& link) {
  if (!CreateDirectoryW(link.c_str(), nullptr)) return std::unexpected(win32::last_os_error());
  win32::UniqueHandle dir(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!dir) {
    const OsError e = win32::last_os_error();
    RemoveDirectoryW(link.c_str());
    return std::unexpected(e);
  }
  std::vector<char> buf = mount_point_buffer(target);
  DWORD unused = 0;
  if (!DeviceIoControl(dir.get(), FSCTL_SET_REPARSE_POINT, buf.data(), static_cast<DWORD>(buf.size()), nullptr, 0,
                       &unused, nullptr)) {
    const OsError e = win32::last_os_error();
    dir.reset();
    RemoveDirectoryW(link.c_str());
    return std::unexpected(e);
  }
  return {};
}

}  // namespace

OsResult<void> make_link(std::string_view target, std::string_view link, bool folder) {
  std::wstring wtarget = win32::wide(target), wlink = win32::wide(link);
  for (auto* p : {&wtarget, &wlink})
    for (wchar_t& c : *p)
      if (c == L'/') c = L'\\';
  const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  // Wine answers success and makes nothing: only a name that appeared counts.
  if (CreateSymbolicLinkW(wlink.c_str(), wtarget.c_str(), flags) &&
      GetFileAttributesW(wlink.c_str()) != INVALID_FILE_ATTRIBUTES)
    return {};
  if (!folder) return std::unexpected(win32::last_os_error());
  return make_junction(wtarget, wlink);
}

std::optional<std::string> links_unavailable() {
  if (win32::running_under_wine())
    return "wine 8 makes no links: CreateSymbolicLinkW does nothing and FSCTL_SET_REPARSE_POINT is refused";
  return std::nullopt;
}

}  // namespace morvane::platform

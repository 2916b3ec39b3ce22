// win32/harness/file_hold.h: an open handle that shares what the caller names.
#include "platform/win32/harness/file_hold.h"

#include <windows.h>

#include "platform/win32/os_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"

namespace morvane::platform::win32 {

namespace {

// Opens an existing file for reading under a share mode the caller picks. hold_file wraps that
// handle in an object, and the share mode binds other openers until the object is destroyed.
class Held final : public FileHold {
 public:
  explicit Held(UniqueHandle h) : h_(std::move(h)) {}

 private:
  UniqueHandle h_;
};

}  // namespace

OsResult<UniqueHandle> open_shared(std::string_view path, unsigned long share) {
  UniqueHandle h(CreateFileW(wide_path(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return std::unexpected(last_os_error());
  return h;
}

OsResult<std::unique_ptr<FileHold>> hold_file(std::string_view path) {
  // Fails with a sharing violation if the file is already open for writing, since the share mode
  // must admit earlier handles too.
  auto h = open_shared(path, FILE_SHARE_READ);
  if (!h) return std::unexpected(h.error());
  return std::unique_ptr<FileHold>(new Held(std::move(*h)));
}

}  // namespace morvane::platform::win32

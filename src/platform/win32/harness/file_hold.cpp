// win32/file_hold.h: an open handle that shares only reading.
#include "platform/win32/file_hold.h"

#include <windows.h>

#include "platform/win32/os_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"

namespace morvane::platform::win32 {

namespace {

class Held final : public FileHold {
 public:
  explicit Held(UniqueHandle h) : h_(std::move(h)) {}

 private:
  UniqueHandle h_;
};

}  // namespace

OsResult<std::unique_ptr<FileHold>> hold_file(std::string_view path) {
  UniqueHandle h(CreateFileW(wide_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return std::unexpected(last_os_error("CreateFileW"));
  return std::unique_ptr<FileHold>(new Held(std::move(h)));
}

}  // namespace morvane::platform::win32

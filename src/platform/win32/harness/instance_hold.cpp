// win32/harness/instance_hold.h: CreateMutexW of the guard's name, kept open.
#include "platform/win32/harness/instance_hold.h"

#include <windows.h>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"

namespace morvane::platform::win32 {

namespace {

// Creates a named mutex and keeps its handle open inside the returned object, so the name exists
// while that object lives.
class Held final : public HeldInstance {
 public:
  explicit Held(UniqueHandle mutex) : mutex_(std::move(mutex)) {}

 private:
  UniqueHandle mutex_;
};

}  // namespace

std::unique_ptr<HeldInstance> hold_instance(std::string_view identifier) {
  UniqueHandle mutex(CreateMutexW(nullptr, FALSE, (L"Local\\" + wide(identifier)).c_str()));
  // CreateMutexW also succeeds on a name already taken, so only the last error tells; the extra
  // handle closes on return.
  if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) return nullptr;
  return std::make_unique<Held>(std::move(mutex));
}

}  // namespace morvane::platform::win32

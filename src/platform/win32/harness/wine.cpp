// running_under_wine (wine.h): GetModuleHandleW and GetProcAddress on ntdll.
#include "platform/win32/harness/wine.h"

#include <windows.h>

namespace morvane::platform::win32 {

bool running_under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace morvane::platform::win32

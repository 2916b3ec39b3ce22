// registry_delete_tree (registry_tree.h): RegDeleteTreeW under HKCU.
#include "platform/win32/harness/registry_tree.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace morvane::platform::win32 {

// Deletes a key tree of the current user and passes the API's code on, so a missing key answers
// nonzero.
std::uint32_t registry_delete_tree(std::string_view path) {
  return static_cast<std::uint32_t>(RegDeleteTreeW(HKEY_CURRENT_USER, wide(path).c_str()));
}

}  // namespace morvane::platform::win32

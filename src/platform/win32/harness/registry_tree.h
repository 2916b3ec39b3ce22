// RegDeleteTreeW under HKEY_CURRENT_USER: removes a key with everything below
// it. The program never deletes keys; tests clean up after themselves with it.
// For the tests; built into the harness library, which no product links.
#pragma once

#include <cstdint>
#include <string_view>

namespace morvane::platform::win32 {

// The Win32 code (0 on success).
std::uint32_t registry_delete_tree(std::string_view path);

}  // namespace morvane::platform::win32

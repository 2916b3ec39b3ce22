// The HKCU registry of platform/registry.h on Win32: RegOpenKeyExW,
// RegCreateKeyExW, RegQueryValueExW, RegSetValueExW, RegDeleteValueW and
// RegCloseKey under HKEY_CURRENT_USER. Built when the simulated registry
// (platform/sim) is not.
#include "platform/registry.h"

#include <windows.h>

#include "platform/win32/os_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

// Owns one open HKEY. There is no explicit close call here: the key is closed when the object is
// deleted and `owned` goes with it.
class RegistryKey {
 public:
  explicit RegistryKey(HKEY k) : owned(k) {}
  HKEY key() const { return owned.get(); }
  win32::UniqueKey owned;
};

namespace {

// Deleting needs the complete class defined above, so the handle carries this function as its
// deleter.
void close_key(RegistryKey* k) { delete k; }

// Both open paths end here. The status is always handed on, but `key` is wrapped only on success;
// after a failure the handle stays as RegistryOpen made it and the HKEY is ignored.
RegistryOpen opened(LSTATUS rc, HKEY key) {
  RegistryOpen r;
  r.error = static_cast<std::uint32_t>(rc);
  if (rc == ERROR_SUCCESS) r.key = RegistryKeyHandle(new RegistryKey(key), close_key);
  return r;
}

// The value name as the wide calls take it; the empty name is the default value.
std::wstring value_name(std::u16string_view name) { return std::wstring(name.begin(), name.end()); }

}  // namespace

RegistryOpen registry_open_key(std::string_view path, std::uint32_t access) {
  HKEY key = nullptr;
  // A missing key is an error here, not created. The temporary wide path lives until the call has
  // returned.
  const LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, win32::wide(path).c_str(), 0, access, &key);
  return opened(rc, key);
}

RegistryOpen registry_create_key(std::string_view path, std::uint32_t access) {
  HKEY key = nullptr;
  // Opens the key if it exists, otherwise creates it with any missing parents. The disposition is
  // not asked for, so the caller cannot tell which happened.
  const LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, win32::wide(path).c_str(), 0, nullptr,
                                     REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr);
  return opened(rc, key);
}

// `size` goes in as the buffer's capacity and comes back as the value's length, both in bytes. A
// 10-byte value read with capacity 4 gives ERROR_MORE_DATA and size 10, so the caller can retry
// with enough room.
RegistryQuery registry_query_value(RegistryKey& key, std::u16string_view name, std::uint8_t* buffer,
                                   std::uint32_t capacity) {
  DWORD type = 0;
  DWORD size = capacity;
  const LSTATUS rc = RegQueryValueExW(key.key(), value_name(name).c_str(), nullptr, &type, buffer, &size);
  return {static_cast<std::uint32_t>(rc), type, size};
}

// `size` counts bytes, not characters, and for text types includes the terminating zero.
std::uint32_t registry_set_value(RegistryKey& key, std::u16string_view name, std::uint32_t type,
                                 const std::uint8_t* data, std::uint32_t size) {
  return static_cast<std::uint32_t>(RegSetValueExW(key.key(), value_name(name).c_str(), 0, type, data, size));
}

// Deleting a value that is not there returns ERROR_FILE_NOT_FOUND, passed on like any other
// status.
std::uint32_t registry_delete_value(RegistryKey& key, std::u16string_view name) {
  return static_cast<std::uint32_t>(RegDeleteValueW(key.key(), value_name(name).c_str()));
}

}  // namespace morvane::platform

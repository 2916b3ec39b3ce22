// The current user's registry hive (HKCU) with the Win32 semantics the program
// relies on: keys opened with access rights or created-or-opened, REG_SZ
// values written as UTF-16 with one terminating NUL, values queried with the
// capacity / ERROR_MORE_DATA protocol, a value deleted ("not found" = 2).
// Key and value names are case-insensitive; the empty name is the key's
// default value. Paths are below HKCU, with backslashes
// ("Software\\Microsoft\\Windows\\CurrentVersion\\Run").
//
// The simulation (platform/sim/) keeps it in one file under the platform
// folder (see platform/sim/registry_sim.h for its format and faults).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_error.h"

namespace morvane::platform {

// Win32 error codes the callers test for.
inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorMoreData = 234;
inline constexpr std::uint32_t kErrorBadFileType = 222;

// Access rights (the Win32 values).
inline constexpr std::uint32_t kKeyQueryValue = 0x0001;
inline constexpr std::uint32_t kKeySetValue = 0x0002;
inline constexpr std::uint32_t kKeyCreateSubKey = 0x0004;
inline constexpr std::uint32_t kKeyRead = 0x20019;
inline constexpr std::uint32_t kKeyAllAccess = 0xF003F;

// Value types (the Win32 values).
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;

class RegistryKey;
// An open key; closed when released (RegCloseKey).
using RegistryKeyHandle = std::unique_ptr<RegistryKey, void (*)(RegistryKey*)>;

struct RegistryOpen {
  std::uint32_t error = kErrorSuccess;  // 0 on success
  RegistryKeyHandle key{nullptr, nullptr};
};

// RegOpenKeyExW under HKEY_CURRENT_USER.
RegistryOpen registry_open_key(std::string_view path, std::uint32_t access);
// RegCreateKeyExW under HKEY_CURRENT_USER (no class, non-volatile, default security).
RegistryOpen registry_create_key(std::string_view path, std::uint32_t access);

struct RegistryQuery {
  std::uint32_t error = kErrorSuccess;  // kErrorMoreData when capacity was too small
  std::uint32_t type = 0;
  std::uint32_t size = 0;  // bytes the value holds (reported also with kErrorMoreData)
};
// RegQueryValueExW: fills at most `capacity` bytes of `buffer`.
RegistryQuery registry_query_value(RegistryKey& key, std::u16string_view name, std::uint8_t* buffer,
                                   std::uint32_t capacity);
// RegSetValueExW with these bytes and type.
std::uint32_t registry_set_value(RegistryKey& key, std::u16string_view name, std::uint32_t type,
                                 const std::uint8_t* data, std::uint32_t size);
// RegDeleteValueW.
std::uint32_t registry_delete_value(RegistryKey& key, std::u16string_view name);

}  // namespace morvane::platform

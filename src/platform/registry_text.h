// Registry values as texts: the one writer and the one reader of REG_SZ data
// that autostart, the native-messaging host registration and the Desktop
// folder lookup share. Errors are the Win32 codes (system_error_text gives
// their user-facing form); callers open and close the key.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace morvane::platform {

// Writes the text as REG_SZ: UTF-16 with one terminating NUL, the byte length
// counting that NUL. An empty name writes the key's default value.
std::expected<void, std::uint32_t> set_registry_string(RegistryKey& key, std::string_view name,
                                                       std::string_view text);

// Reads a REG_SZ, REG_EXPAND_SZ (unexpanded) or REG_MULTI_SZ value (its
// strings joined by line feeds) as text, growing the buffer while the system
// asks for more; trailing NULs dropped, an unpaired surrogate becomes U+FFFD.
// Any other type fails with ERROR_BAD_FILE_TYPE; a missing value with
// ERROR_FILE_NOT_FOUND.
std::expected<std::string, std::uint32_t> read_registry_string(RegistryKey& key, std::string_view name);

// RegDeleteValueW by a UTF-8 name; the Win32 code (0 on success).
std::uint32_t delete_registry_value(RegistryKey& key, std::string_view name);

}  // namespace morvane::platform

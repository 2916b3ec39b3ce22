// win32/harness/url_scheme.h: RegCreateKeyExW and RegSetValueExW under the classes
// of the current user (of the machine under wine), RegGetValueW, RegDeleteTreeW.
#include "platform/win32/harness/url_scheme.h"

#include <windows.h>

#include <string>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"
#include "platform/win32/harness/wine.h"

namespace morvane::platform::win32 {

namespace {

// Writes, reads and deletes the "open" commands of shell classes, and the values that mark a class
// as an address scheme. The functions take their root from classes_root and their path from
// key_of, so a command that one writes is found or removed by the others under the same name.
// Writing goes through set_string, which creates the keys that are lacking on the way.
HKEY classes_root() { return running_under_wine() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

std::wstring key_of(std::string_view scheme) { return L"Software\\Classes\\" + wide(scheme); }

LSTATUS set_string(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  const LSTATUS rc = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                                     &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  UniqueKey owned(key);
  // The size is in bytes and takes in the end mark: an empty value is 2 bytes, "URL:ab" is 14.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

std::uint32_t register_url_scheme(std::string_view scheme, std::string_view command) {
  const std::wstring key = key_of(scheme);
  // The list is built before the loop starts, so both values are attempted even when the first
  // fails; the earlier failure is returned, and the command is written only after both succeeded.
  for (LSTATUS rc : {set_string(classes_root(), key, nullptr, L"URL:" + wide(scheme)),
                     set_string(classes_root(), key, L"URL Protocol", L"")})
    if (rc != ERROR_SUCCESS) return static_cast<std::uint32_t>(rc);
  return set_open_command(scheme, command);
}

void unregister_url_scheme(std::string_view scheme) { RegDeleteTreeW(classes_root(), key_of(scheme).c_str()); }

std::uint32_t set_open_command(std::string_view class_name, std::string_view command) {
  return static_cast<std::uint32_t>(
      set_string(classes_root(), key_of(class_name) + L"\\shell\\open\\command", nullptr, wide(command)));
}

void remove_open_command(std::string_view class_name) {
  RegDeleteTreeW(classes_root(), (key_of(class_name) + L"\\shell\\open\\command").c_str());
}

std::optional<std::string> url_scheme_command(std::string_view scheme) {
  const std::wstring key = key_of(scheme) + L"\\shell\\open\\command";
  DWORD bytes = 0;
  // Called without a buffer to learn the size in bytes; a missing key or a value that is no string
  // ends here as none.
  if (RegGetValueW(classes_root(), key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
    return std::nullopt;
  std::wstring value(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(classes_root(), key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value.data(), &bytes) != ERROR_SUCCESS)
    return std::nullopt;
  // The size counts the end mark too, so the text is cut at its first zero: 12 bytes make 6
  // characters, of which 5 stay.
  value.resize(wcsnlen(value.c_str(), value.size()));
  return narrow(value);
}

}  // namespace morvane::platform::win32

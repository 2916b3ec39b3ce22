// The edge between our UTF-8 texts and Win32's UTF-16 (wchar_t is 16 bits on
// Windows), through text/utf16.h, and paths made ready for the wide calls.
// Private to the win32 backend.
#pragma once

#include <string>
#include <string_view>

namespace morvane::platform::win32 {

std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// A UTF-8 path as Win32 takes it: "/" turned into "\", and an absolute path
// longer than MAX_PATH given the "\\?\" prefix that lifts the limit.
std::wstring wide_path(std::string_view utf8);

}  // namespace morvane::platform::win32

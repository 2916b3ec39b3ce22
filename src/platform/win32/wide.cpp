// UTF-8 <-> UTF-16 for Win32 calls (text/utf16.h), and long-path prefixes.
#include "platform/win32/wide.h"

#include "text/utf16.h"

namespace morvane::platform::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring wide(std::string_view utf8) {
  std::u16string u = utf8_to_utf16(utf8);
  return std::wstring(u.begin(), u.end());
}

std::string narrow(std::wstring_view utf16) {
  std::u16string u(utf16.begin(), utf16.end());
  return utf16_to_utf8(u);
}

std::wstring wide_path(std::string_view utf8) {
  std::wstring p = wide(utf8);
  for (wchar_t& c : p)
    if (c == L'/') c = L'\\';
  constexpr std::size_t kMaxPath = 260;  // MAX_PATH, counting the terminating NUL
  const bool drive_absolute = p.size() > 2 && p[1] == L':' && p[2] == L'\\';
  if (p.size() >= kMaxPath - 12 && drive_absolute) p.insert(0, L"\\\\?\\");
  return p;
}

}  // namespace morvane::platform::win32

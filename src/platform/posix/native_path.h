// Paths as the posix calls take them. Paths built the Windows way use "\";
// here it is a separator as well. Private to the posix backend.
#pragma once

#include <string>
#include <string_view>

namespace morvane::platform::posix {

inline std::string native(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

inline bool is_sep(char c) { return c == '/' || c == '\\'; }

}  // namespace morvane::platform::posix

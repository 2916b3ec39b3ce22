// Path texts and the error text: the same on every backend. Both separators
// are understood everywhere, so a path built the Windows way works on posix too.
#include "platform/fs.h"

#include <string>

namespace morvane::platform {

namespace {
bool is_sep(char c) { return c == '/' || c == '\\'; }
}  // namespace

std::string OsError::text() const { return message + " (os error " + std::to_string(code) + ")"; }

std::string path_join(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && !is_sep(out.back())) out += kPathSeparator;
  out += name;
  return out;
}

std::string path_parent(std::string_view path) {
  std::size_t pos = path.find_last_of("/\\");
  if (pos == std::string_view::npos) return "";
  if (pos == 0) return std::string(path.substr(0, 1));
  return std::string(path.substr(0, pos));
}

std::string path_file_name(std::string_view path) {
  std::size_t pos = path.find_last_of("/\\");
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string path_with_extension(std::string_view path, std::string_view ext) {
  std::size_t sep = path.find_last_of("/\\");
  std::size_t name_start = sep == std::string_view::npos ? 0 : sep + 1;
  std::size_t dot = path.rfind('.');
  std::string base(dot != std::string_view::npos && dot > name_start ? path.substr(0, dot) : path);
  return base + "." + std::string(ext);
}

}  // namespace morvane::platform

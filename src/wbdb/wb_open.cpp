#include <sqlite3.h>

#include "text/utf8.h"
#include "wbdb/wb_database.h"

namespace morvane {

namespace {

bool starts_with_drive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// "file:" before an absolute path and before a relative one (which SQLite
// then resolves from the current folder, as it does a plain name); "file:/"
// before a drive letter, where a URI path must begin with "/" (SQLite drops
// it again on Windows). A network path (\\server\share) would read as the
// authority "server", which SQLite refuses: an empty authority ("file://")
// keeps its two leading slashes in the path.
std::string uri_prefix(std::string_view escaped) {
  if (starts_with_drive(escaped)) return "file:/";
  if (escaped.starts_with("//")) return "file://";
  return "file:";
}

}  // namespace

std::string wb_db_uri(const std::string& path) {
  std::string text = utf8_lossy(path);
  std::string escaped;
  escaped.reserve(text.size() + 16);
  // Escaping "%" first and in the same sweep keeps the later escapes intact;
  // "?" and "#" would otherwise start URI parameters or a fragment.
  for (char c : text) {
    switch (c) {
      case '\\': escaped += '/'; break;
      case '%': escaped += "%25"; break;
      case '?': escaped += "%3f"; break;
      case '#': escaped += "%23"; break;
      default: escaped += c;
    }
  }
  return uri_prefix(escaped) + escaped + "?immutable=1";
}

std::expected<SqliteHandle, std::string> open_wb_db(const std::string& path) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(wb_db_uri(path).c_str(), &raw,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  SqliteHandle db(raw);
  if (rc != SQLITE_OK) {
    std::string error = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    return std::unexpected(error);
  }
  return db;
}

}  // namespace morvane

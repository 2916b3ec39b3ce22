/*
 * Finds the database file under the application-data folders, either at its fixed place or by a
 * bounded search. One Search object serves every root, so its folder count and its result carry
 * over from one root to the next. The search stops as soon as a file is found or the count is used
 * up.
 */
#include <deque>

#include "platform/env.h"
#include "platform/fs.h"
#include "wbdb/wb_database.h"

namespace morvane {

namespace {

constexpr std::string_view kFileName = "wb_point_db.sqlite";
constexpr int kSearchLevels = 3;
constexpr int kFolderLimit = 4000;

bool same_name_ascii_case(std::string_view a, std::string_view b) {
  // Equal lengths are required before the loop, which indexes both texts by the same position;
  // bytes outside A-Z must match exactly.
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

struct Search {
  int listed = 0;  // folders listed over the whole search, across roots
  std::optional<std::string> found;

  // Checked after each folder, so the limit can end the search in the middle of a level.
  bool exhausted() const { return found || listed >= kFolderLimit; }

  // Lists one folder: collects subfolders into `next`, matches files.
  void list(const std::string& folder, std::vector<std::string>& next) {
    auto entries = platform::list_dir(folder);
    if (!entries) return;  // cannot be listed: skipped, not counted
    for (const auto& e : *entries) {
      if (e.is_link) continue;  // links are neither entered nor matched
      if (e.is_directory) {
        next.push_back(platform::path_join(folder, e.name));
      } else if (same_name_ascii_case(e.name, kFileName)) {
        found = platform::path_join(folder, e.name);
        return;
      }
    }
    ++listed;
  }

  void root(const std::string& root_folder) {
    std::vector<std::string> level{root_folder};
    // Depth 0 lists the root itself, so a file in root/a/b can be found but one in root/a/b/c
    // cannot.
    for (int depth = 0; depth < kSearchLevels && !level.empty(); ++depth) {
      std::vector<std::string> next;
      for (const auto& folder : level) {
        list(folder, next);
        if (exhausted()) return;
      }
      level = std::move(next);
    }
  }
};

}  // namespace

std::vector<std::string> wb_db_roots() {
  std::vector<std::string> roots;
  for (const char* name : {"APPDATA", "LOCALAPPDATA"})
    if (auto v = platform::env_nonempty(name)) roots.push_back(*v);
  return roots;
}

std::optional<std::string> locate_wb_db() {
  for (const auto& root : wb_db_roots()) {
    std::string path = platform::path_join(
        platform::path_join(platform::path_join(root, "com.example"), "wb_point_desktop"), kFileName);
    if (is_wb_db_file(path)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> search_wb_db() {
  Search search;
  for (const auto& root : wb_db_roots()) {
    search.root(root);
    // If the first root uses up all 4000 folders, the second is not searched.
    if (search.exhausted()) break;
  }
  return search.found;
}

}  // namespace morvane

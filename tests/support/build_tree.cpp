#include "support/build_tree.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "platform/fs.h"

namespace fs = std::filesystem;

namespace morvane::testing {

namespace {

struct BuildTree {
  std::string binary;
  std::string source;
};

// The nearest folder above the program that holds CMakeCache.txt (the rule of
// scripts/wine-run as well). The cache's own entries give the paths in the
// form CMake used, so under wine they are the same Unix paths as on Linux.
fs::path cache_file() {
  auto program = platform::executable_path();
  if (!program) throw std::runtime_error("the test program cannot find itself: " + program.error().text());
  for (fs::path dir = fs::path(*program).parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (fs::exists(dir / "CMakeCache.txt")) return dir / "CMakeCache.txt";
    if (dir == dir.parent_path()) break;
  }
  throw std::runtime_error("no CMakeCache.txt above the test program " + *program);
}

// Takes the value of the cache's line "NAME:TYPE=VALUE" when the line is the key's.
void take(const std::string& line, std::string_view key, std::string& out) {
  if (line.starts_with(key)) out = line.substr(key.size());
}

BuildTree read_tree() {
  const fs::path cache = cache_file();
  std::ifstream in(cache);
  BuildTree tree;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    take(line, "CMAKE_CACHEFILE_DIR:INTERNAL=", tree.binary);
    take(line, "CMAKE_HOME_DIRECTORY:INTERNAL=", tree.source);
  }
  if (tree.binary.empty() || tree.source.empty())
    throw std::runtime_error(cache.string() + " names no build folder or source tree");
  return tree;
}

const BuildTree& tree() {
  static const BuildTree found = read_tree();
  return found;
}

}  // namespace

const std::string& binary_dir() { return tree().binary; }
const std::string& source_dir() { return tree().source; }
std::string update_fixtures_dir() { return binary_dir() + "/update-fixtures"; }

}  // namespace morvane::testing

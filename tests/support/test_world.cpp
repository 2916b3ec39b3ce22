/*
 * Builds a temporary folder tree, points the process's environment at it and deletes it with the
 * object; beside that stand helpers that read, write and compare files by UTF-8 path. The
 * variables belong to the whole process and the destructor leaves them set, so a process should
 * use one world at a time and start its programs while that world lives.
 */
#include "support/test_world.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/harness.h"
#include "support/build_tree.h"

namespace fs = std::filesystem;

namespace morvane::testing {

namespace {
constexpr const char* kClosedUpdateEndpoint =
    "https://127.0.0.1:1/api/morvane/update?current={{current_version}}&target={{target}}&arch={{arch}}";
constexpr const char* kLiberation = "/usr/share/fonts/truetype/liberation/";

std::string make_temp_root() {
  auto dir = platform::create_private_temp_dir("morvane-test-");
  // Thrown while root_ is being initialised, so no TestWorld exists and its destructor does not
  // run.
  if (!dir) throw std::runtime_error("no temporary folder: " + dir.error().text());
  return *dir;
}
}  // namespace

TestWorld::TestWorld(bool with_fonts) : root_(make_temp_root()) {
  for (const auto& d : {platform_dir(), appdata(), localappdata(), userprofile() + "/Downloads",
                        userprofile() + "/Desktop", windir() + "/Fonts", home()})
    fs::create_directories(d);
  // Sets exactly 0700, whatever the umask left on the new folder.
  fs::permissions(platform_dir(), fs::perms::owner_all, fs::perm_options::replace);
  platform::env_set("MORVANE_PLATFORM_DIR", platform_dir());
  platform::env_set("APPDATA", appdata());
  platform::env_set("LOCALAPPDATA", localappdata());
  platform::env_set("USERPROFILE", userprofile());
  platform::env_set("WINDIR", windir());
  platform::env_set("SYSTEMROOT", windir());
  platform::env_set("HOME", home());
  platform::env_unset("XDG_CONFIG_HOME");
  // Programs started by a test stay headless unless the test gives them a display.
  platform::env_unset("DISPLAY");
  platform::env_unset("WAYLAND_DISPLAY");
  // Nothing in a test may reach the built-in update host: checks go to a
  // closed loopback port unless a test points them at the local vendor.
  platform::env_set("MORVANE_UPDATE_URL", kClosedUpdateEndpoint);
  // The extension's files as the source tree holds them, for the restore
  // command where no installed copy exists.
  platform::env_set("MORVANE_EXTENSION_SOURCE", source_dir());
  // copy_file throws when the host has no Liberation fonts at this path; passing false avoids the
  // need for them.
  if (with_fonts) {
    fs::copy_file(std::string(kLiberation) + "LiberationSans-Bold.ttf", windir() + "/Fonts/arialbd.ttf");
    fs::copy_file(std::string(kLiberation) + "LiberationSans-Regular.ttf", windir() + "/Fonts/arial.ttf");
  }
}

TestWorld::~TestWorld() {
  // With an error_code a file that cannot be deleted does not throw out of the destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

std::filesystem::path utf8_path(const std::string& text) {
  // Text of char8_t is read as UTF-8 on every system, with no regard to the locale or code page.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string slurp(const std::string& path) {
  std::ifstream in(utf8_path(path), std::ios::binary);
  std::ostringstream out;
  // A missing or empty file inserts nothing, so str() gives "". Binary mode keeps line ends as
  // they are.
  out << in.rdbuf();
  return out.str();
}

void spit(const std::string& path, const std::string& bytes) {
  const fs::path p = utf8_path(path);
  // A bare file name has no parent path, so there is no folder to make.
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::map<std::string, std::size_t> files_below(const std::string& folder) {
  std::map<std::string, std::size_t> files;
  const fs::path root = utf8_path(folder);
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    // The generic form separates folders with "/" on every system, so the keys look the same
    // everywhere.
    const std::u8string rel = fs::relative(entry.path(), root).generic_u8string();
    const std::u8string full = entry.path().u8string();
    // std::hash promises equal results only within one run of a program; compare these values
    // there and do not store them.
    files[std::string(rel.begin(), rel.end())] = std::hash<std::string>{}(slurp(std::string(full.begin(), full.end())));
  }
  return files;
}

}  // namespace morvane::testing

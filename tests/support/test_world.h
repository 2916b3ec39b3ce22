// A private world for one test process: a temporary folder that holds the
// posix platform folder (MORVANE_PLATFORM_DIR) and a Windows-like user tree
// (APPDATA, LOCALAPPDATA, USERPROFILE, WINDIR with the label fonts) and a HOME
// of its own (XDG_CONFIG_HOME unset, so the browsers' configuration folders
// lie inside it), so tests run isolated and in parallel and never touch the
// real user's files. Removed again when the world goes.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace morvane::testing {

class TestWorld {
 public:
  // `with_fonts`: put Liberation Sans into WINDIR\Fonts under the Windows names
  // arialbd.ttf and arial.ttf.
  explicit TestWorld(bool with_fonts = true);
  ~TestWorld();
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  const std::string& root() const { return root_; }
  std::string platform_dir() const { return root_ + "/platform"; }
  std::string appdata() const { return root_ + "/Users/user/AppData/Roaming"; }
  std::string localappdata() const { return root_ + "/Users/user/AppData/Local"; }
  std::string userprofile() const { return root_ + "/Users/user"; }
  std::string windir() const { return root_ + "/Windows"; }
  std::string home() const { return root_ + "/home"; }
  // %APPDATA%/tarvik_tools/morvane
  std::string data_dir() const { return appdata() + "/tarvik_tools/morvane"; }

 private:
  std::string root_;
};

// The path of a UTF-8 text, as std::filesystem takes it (a narrow string is
// read in the code page on Windows).
std::filesystem::path utf8_path(const std::string& text);
// Reads a whole file ("" when missing).
std::string slurp(const std::string& path);
// Writes a whole file, creating its folders.
void spit(const std::string& path, const std::string& bytes);
// Every file below a folder by its path relative to it ("icons/a.png"), with
// a hash of its bytes: two trees compare equal when they hold the same
// files, and a failure names the paths. None when the folder is missing.
std::map<std::string, std::size_t> files_below(const std::string& folder);

}  // namespace morvane::testing

// A Windows program file's resources read back as Explorer and the loader
// read them, for the tests of the program we build: the icon group 32512
// with its images, the version information and the application manifest.
// Built into the harness library (win32/harness/), which no product links.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <vector>

namespace morvane::platform::win32 {

// One image the icon group names (GRPICONDIRENTRY) and its RT_ICON bytes.
struct IconGroupImage {
  int width = 0, height = 0;  // the entry's 0 read as 256
  int bit_count = 0;
  std::string data;
};

struct ProgramResources {
  std::vector<IconGroupImage> icon_group;  // in the group's order
  std::array<std::uint16_t, 4> file_version{}, product_version{};  // VS_FIXEDFILEINFO
  std::string translation;  // the first of VarFileInfo\Translation: "041904B0"
  // CompanyName, FileDescription, FileVersion, ProductName, ProductVersion:
  // those of the translation's StringFileInfo block that the file has.
  std::map<std::string, std::string> version_strings;
  std::string manifest;  // RT_MANIFEST 1, as stored
};

// LoadLibraryExW as a data file and image resource (nothing of it runs),
// FindResourceW and LoadResource; GetFileVersionInfoW and VerQueryValueW.
// The error names what the file lacks.
std::expected<ProgramResources, std::string> read_program_resources(const std::string& path);

}  // namespace morvane::platform::win32

// The program file as Explorer and the loader see it: the icon group 32512
// with its seven PNG images, the version information in Russian with the
// product's name, maker and version, and a manifest that asks for the
// common controls of version 6 and nothing else.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/harness/program_resources.h"
#include "program_fixture.h"

namespace morvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class WindowsProgramFile : public ::testing::Test {
 protected:
  void SetUp() override {
    auto read = platform::win32::read_program_resources(beside_this_program("morvane.exe"));
    ASSERT_TRUE(read) << read.error();
    res_ = std::move(*read);
  }
  platform::win32::ProgramResources res_;
};

// Each image a 32-bit PNG whose own header (IHDR: width, height, 8 bits of
// RGBA) agrees with the group's entry.
TEST_F(WindowsProgramFile, CarriesTheIconGroupOfSevenPngImages) {
  std::vector<int> sizes;
  for (const auto& image : res_.icon_group) {
    SCOPED_TRACE(image.width);
    sizes.push_back(image.width);
    EXPECT_EQ(image.height, image.width);
    EXPECT_EQ(image.bit_count, 32);
    ASSERT_GE(image.data.size(), 33u);
    EXPECT_TRUE(image.data.starts_with(kPngSignature));
    EXPECT_EQ(image.data.substr(12, 4), "IHDR");
    const auto be32 = [&](std::size_t at) {
      return static_cast<int>(static_cast<unsigned char>(image.data[at]) << 24 |
                              static_cast<unsigned char>(image.data[at + 1]) << 16 |
                              static_cast<unsigned char>(image.data[at + 2]) << 8 |
                              static_cast<unsigned char>(image.data[at + 3]));
    };
    EXPECT_EQ(be32(16), image.width);
    EXPECT_EQ(be32(20), image.height);
    EXPECT_EQ(image.data[24], 8);  // bits per sample
    EXPECT_EQ(image.data[25], 6);  // colour type: RGBA
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_THAT(sizes, ElementsAre(16, 24, 32, 48, 64, 128, 256));
}

TEST_F(WindowsProgramFile, CarriesTheVersionInformation) {
  EXPECT_THAT(res_.file_version, ElementsAre(2, 1, 2, 0));
  EXPECT_THAT(res_.product_version, ElementsAre(2, 1, 2, 0));
  EXPECT_EQ(res_.translation, "041904B0");  // Russian, UTF-16
  EXPECT_EQ(res_.version_strings, (std::map<std::string, std::string>{{"CompanyName", "Tarvik Tools"},
                                                                      {"FileDescription", "Морвейн"},
                                                                      {"FileVersion", "2.1.2"},
                                                                      {"ProductName", "Морвейн"},
                                                                      {"ProductVersion", "2.1.2"}}));
}

TEST_F(WindowsProgramFile, ItsManifestAsksForCommonControls6Only) {
  const std::string& m = res_.manifest;
  EXPECT_THAT(m, HasSubstr("<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"));
  EXPECT_EQ(count_of(m, "<dependency>"), 1u) << m;
  EXPECT_EQ(count_of(m, "<assemblyIdentity "), 1u) << m;
  EXPECT_THAT(m, HasSubstr("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""));
  EXPECT_THAT(m, HasSubstr("publicKeyToken=\"6595b64144ccf1df\""));
  // No elevation, no DPI settings, nothing of the compatibility section.
  for (const char* absent : {"requestedExecutionLevel", "trustInfo", "dpiAware", "<application", "compatibility"})
    EXPECT_THAT(m, Not(HasSubstr(absent))) << absent;
}

}  // namespace
}  // namespace morvane::testing

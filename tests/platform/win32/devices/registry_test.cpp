// The HKCU registry of the Win32 backend against real Win32 (under wine in
// CI): texts through registry_text.h, the system's codes and texts.
#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/registry_text.h"
#include "platform/win32/harness/registry_tree.h"

namespace morvane::platform {
namespace {

// Writes, reads, queries and deletes values under a registry key and checks the codes that come
// back. The fixture names the key after the process id, so test processes running at the same time
// don't share one. Tests of the fixture call create() first, and TearDown() deletes the tree after
// each of them, so no values carry over to the next.
class Win32Registry : public ::testing::Test {
 protected:
  // A key of this test process's own, removed with everything below it.
  const std::string path = "Software\\MorvaneTests\\" + std::to_string(current_process_id());
  void TearDown() override { win32::registry_delete_tree(path); }

  // A failed creation is only recorded by EXPECT_EQ and doesn't end the test, so callers assert
  // the handle before dereferencing it.
  RegistryKeyHandle create() {
    auto opened = registry_create_key(path, kKeyAllAccess);
    EXPECT_EQ(opened.error, kErrorSuccess) << system_error_text(opened.error);
    return std::move(opened.key);
  }
};

TEST_F(Win32Registry, CyrillicTextsAndTheDefaultValueComeBackAsWritten) {
  auto key = create();
  ASSERT_TRUE(key);
  ASSERT_TRUE(set_registry_string(*key, "Путь", "C:\\Программы\\morvane.exe"));
  ASSERT_TRUE(set_registry_string(*key, "", "по умолчанию"));
  EXPECT_EQ(read_registry_string(*key, "путь").value_or("?"), "C:\\Программы\\morvane.exe");  // names ignore case
  EXPECT_EQ(read_registry_string(*key, "").value_or("?"), "по умолчанию");
}

TEST_F(Win32Registry, StringsAreUtf16WithOneTerminatorAndShortBuffersAskForMore) {
  auto key = create();
  ASSERT_TRUE(key);
  ASSERT_TRUE(set_registry_string(*key, "v", "ab"));
  // Two bytes hold just one UTF-16 unit, while "ab" with its terminator takes three units, 3 * 2 =
  // 6 bytes.
  std::uint8_t small[2] = {};
  RegistryQuery q = registry_query_value(*key, u"v", small, sizeof small);
  EXPECT_EQ(q.error, kErrorMoreData);
  EXPECT_EQ(q.type, kRegSz);
  EXPECT_EQ(q.size, 6u);  // "a", "b", NUL as UTF-16
}

TEST_F(Win32Registry, MissingValuesKeysAndWrongTypesHaveTheirCodes) {
  auto key = create();
  ASSERT_TRUE(key);
  EXPECT_EQ(read_registry_string(*key, "none").error(), kErrorFileNotFound);
  EXPECT_EQ(registry_open_key(path + "\\missing", kKeyRead).error, kErrorFileNotFound);
  // Stored through the raw call to get a value that exists but isn't text, so the read below fails
  // on type, not absence.
  const std::uint32_t dword = 7;
  ASSERT_EQ(registry_set_value(*key, u"n", kRegDword, reinterpret_cast<const std::uint8_t*>(&dword), sizeof dword),
            kErrorSuccess);
  EXPECT_EQ(read_registry_string(*key, "n").error(), kErrorBadFileType);
  EXPECT_EQ(delete_registry_value(*key, "none"), kErrorFileNotFound);
  ASSERT_TRUE(set_registry_string(*key, "gone", "x"));
  EXPECT_EQ(delete_registry_value(*key, "gone"), kErrorSuccess);
  EXPECT_EQ(read_registry_string(*key, "gone").error(), kErrorFileNotFound);
}

TEST_F(Win32Registry, AKeyOpenedForReadingRefusesWrites) {
  // The returned handle is dropped at once; the key itself stays in the registry for the open
  // below.
  create();
  auto read_only = registry_open_key(path, kKeyRead);
  ASSERT_EQ(read_only.error, kErrorSuccess);
  // The refusal comes from the access asked for at opening: create() got full access to this same
  // key.
  EXPECT_EQ(set_registry_string(*read_only.key, "v", "x").error(), kErrorAccessDenied);
}

TEST(Win32RegistryText, ErrorTextsAreTheSystemsOwn) {
  EXPECT_EQ(system_error_text(2), "The system cannot find the file specified. (os error 2)");
  EXPECT_EQ(system_error_text(5), "Access is denied. (os error 5)");
}

}  // namespace
}  // namespace morvane::platform

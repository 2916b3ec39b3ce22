// The extension package in ozon-extension/: its identity, its manifest, and
// the copy of that manifest compiled into the program.
#include <gtest/gtest.h>

#include <sodium.h>

#include <string>
#include <vector>

#include "core/json_text.h"
#include "ozon/extension_id.h"
#include "ozon/extension_package.h"
#include "support/build_tree.h"
#include "support/test_world.h"

namespace morvane::testing {
namespace {

using Json = nlohmann::json;

// Holds the extension's manifest on disk against what the program has compiled in: its id, its
// origin and its embedded copy. The id is worked out again from the public key in the manifest, so
// a changed key shows as a mismatch. Members are compared after parsing, while line ends and
// indentation are checked on the raw text. Reading a version is tried on small texts of its own,
// without the disk.
std::string manifest_path() { return source_dir() + "/ozon-extension/manifest.json"; }

// The browser's rule: SHA-256 of the DER public key, the first 32 hex digits,
// each digit 0-f written as a letter a-p.
std::string extension_id_of(const std::string& base64_key) {
  // Decoded base64 is never longer than its text, so the key's own length is room enough; der_len
  // then gives the real size.
  std::vector<unsigned char> der(base64_key.size());
  std::size_t der_len = 0;
  // No characters are set to be ignored, so a line break or other stray character makes decoding
  // fail. The text returned then can never equal an id, which consists of letters only.
  if (sodium_base642bin(der.data(), der.size(), base64_key.data(), base64_key.size(), nullptr, &der_len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return "(not base64)";
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, der.data(), der_len);
  std::string id;
  // Sixteen of the digest's bytes give 32 letters, high half first: 0x3F becomes "dp".
  for (int i = 0; i < 16; ++i) {
    id += static_cast<char>('a' + (digest[i] >> 4));
    id += static_cast<char>('a' + (digest[i] & 0x0F));
  }
  return id;
}

TEST(ExtensionPackage, TheManifestKeyFixesTheIdTheProgramUses) {
  auto manifest = parse_json_text(slurp(manifest_path()));
  ASSERT_TRUE(manifest) << manifest.error();
  const auto key = manifest->value.at("key").get<std::string>();
  // A key that was cut short or wrapped is easier to recognise by its length than by the id
  // mismatch it causes.
  EXPECT_EQ(key.size(), 216u);
  EXPECT_EQ(extension_id_of(key), ozon::kExtensionId);
  EXPECT_EQ(ozon::kExtensionOrigin, std::string("chrome-extension://") + ozon::kExtensionId + "/");
  // The 52 characters are 19 for the scheme, 32 for the id and 1 for the closing slash.
  EXPECT_EQ(ozon::kExtensionOrigin.size(), 52u);
}

TEST(ExtensionPackage, ManifestHasTheMembersInOrderWithCrlfAndTwoSpaces) {
  const std::string text = slurp(manifest_path());
  JsonReadOptions with_keys;
  // The parsed object keeps its keys sorted, so the order in the file has to be recorded
  // separately while reading.
  with_keys.top_keys = true;
  auto manifest = parse_json_text(text, with_keys);
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->top_keys,
            (std::vector<std::string>{"manifest_version", "name", "version", "description", "key", "permissions",
                                      "host_permissions", "background", "icons", "action", "content_scripts"}));
  const auto& m = manifest->value;
  EXPECT_EQ(m["manifest_version"], 3);
  EXPECT_EQ(m["name"], "Tarvik — Морвейн Ozon");
  EXPECT_EQ(m["version"], "1.2.0");
  EXPECT_EQ(m["description"], "Передаёт подтверждённый номер ячейки Ozon в локальную программу печати.");
  // The JSON library turns a brace list into an object only when every element is a pair starting
  // with a string; three plain strings make an array.
  EXPECT_EQ(m["permissions"], Json({"storage", "alarms", "nativeMessaging"}));
  // Only the count is fixed here. The content scripts below are compared with whatever page
  // pattern the manifest holds, so the two cannot drift apart.
  ASSERT_EQ(m["host_permissions"].size(), 1u);
  EXPECT_EQ(m["background"], Json({{"service_worker", "background.js"}}));
  const Json icons = {{"16", "icons/icon16.png"}, {"32", "icons/icon32.png"}, {"48", "icons/icon48.png"},
                      {"128", "icons/icon128.png"}};
  EXPECT_EQ(m["icons"], icons);
  EXPECT_EQ(m["action"], Json({{"default_title", "Морвейн Ozon"}, {"default_popup", "popup.html"},
                               {"default_icon", icons}}));
  const Json pages = m["host_permissions"];
  // page-hook.js runs in the page's own script world, relay.js in the extension's isolated one,
  // which is the default when "world" is absent. Whole objects are compared, so an added member
  // fails as well.
  const Json scripts = {
      {{"matches", pages}, {"js", {"page-hook.js"}}, {"run_at", "document_start"}, {"world", "MAIN"}},
      {{"matches", pages}, {"js", {"relay.js"}}, {"run_at", "document_start"}}};
  EXPECT_EQ(m["content_scripts"], scripts);
  // Every line ends with CR LF and is indented by a multiple of two spaces.
  std::size_t start = 0;
  while (start < text.size()) {
    auto lf = text.find('\n', start);
    ASSERT_NE(lf, std::string::npos) << "the last line has no line end";
    // This guards text[lf - 1]: on an empty line ended by LF alone, that index would fall before
    // the line.
    ASSERT_GT(lf, start);
    EXPECT_EQ(text[lf - 1], '\r') << "line at byte " << start;
    // The search stops at the line end at the latest, so it always finds something, and a line of
    // spaces alone is measured too.
    auto indent = text.find_first_not_of(' ', start) - start;
    EXPECT_EQ(indent % 2, 0u) << "line at byte " << start;
    start = lf + 1;
  }
}

TEST(ExtensionPackage, TheProgramEmbedsThisVeryFile) {
  // The comparison is byte for byte, so a change of line ends alone is enough to fail it.
  EXPECT_EQ(std::string(ozon::embedded_extension_manifest()), slurp(manifest_path()));
  EXPECT_EQ(ozon::bundled_extension_version(), "1.2.0");
}

TEST(ExtensionPackage, VersionIsEmptyWhenTheManifestCannotBeRead) {
  struct Case {
    const char* name;
    const char* text;
    const char* version;
  };
  // Only a string member counts as a version. Broken JSON, an array, a number and a missing member
  // all give an empty result instead of an error.
  const Case cases[] = {{"not json", "{", ""},    {"array", "[\"1.2.0\"]", ""},
                        {"number", R"({"version":120})", ""}, {"missing", R"({"name":"x"})", ""},
                        {"string", R"({"version":"3.0"})", "3.0"}};
  for (const auto& c : cases) EXPECT_EQ(ozon::manifest_version_of(c.text), c.version) << c.name;
}

TEST(ExtensionPackage, EveryFileTheManifestNamesIsThere) {
  // The list is written out by hand, so a file added to the manifest has to be added here too.
  // popup.js is in it although the manifest names only popup.html. An empty file fails like a
  // missing one.
  for (const char* name : {"background.js", "relay.js", "page-hook.js", "popup.html", "popup.js",
                           "icons/icon16.png", "icons/icon32.png", "icons/icon48.png", "icons/icon128.png"})
    EXPECT_FALSE(slurp(source_dir() + "/ozon-extension/" + name).empty()) << name;
}

}  // namespace
}  // namespace morvane::testing

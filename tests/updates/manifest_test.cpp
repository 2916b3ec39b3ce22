// The release manifest: read whole and validated before the version test.
#include <gtest/gtest.h>

#include "support/case_name.h"
#include "updates/manifest.h"

namespace morvane {
namespace {

// The installed version that all rows are compared with. Moving it changes which of them count as
// newer, above all Equal and BuildMetadataNewer.
const SemVer kCurrent = *parse_semver("2.1.2");
// A complete platform entry, joined in between raw strings so that rows about other members need
// not repeat it.
const std::string kEntry = R"({"url":"https://mrvn.test/f.exe","signature":"c2ln"})";

struct ManifestCase {
  std::string name;
  std::string body;
  // Errors are compared by their start only, so a row can leave out the detail that follows, such
  // as what the JSON parser or the date reader adds.
  std::string outcome;  // "none", "found:<version>", or the start of the error text
};

void PrintTo(const ManifestCase& c, std::ostream* os) { *os << c.name; }

class Manifests : public ::testing::TestWithParam<ManifestCase> {};

// The result has two layers: an error means the manifest was refused, while a value holding
// nothing means it was sound but offers no newer version. Mixing them up would turn a broken
// manifest into "no update".
TEST_P(Manifests, AreReadAsTheServiceMustSendThem) {
  const auto& c = GetParam();
  auto r = read_release_manifest(c.body, kCurrent);
  if (c.outcome == "none") {
    // The streamed r.error() is evaluated only if the assertion fails, that is, only when there is
    // an error to read.
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_FALSE(r->has_value());
  } else if (c.outcome.starts_with("found:")) {
    ASSERT_TRUE(r.has_value()) << r.error();
    ASSERT_TRUE(r->has_value());
    // The 6 is the length of "found:". The LeadingV row expects 2.2.0 from "v2.2.0", so the
    // version is compared without its v.
    EXPECT_EQ((*r)->version, c.outcome.substr(6));
  } else {
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with(c.outcome)) << r.error();
  }
}

// Brackets are balanced, so deep(200) is valid JSON of 400 characters and can be refused only for
// its depth, not its syntax.
std::string deep(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Rows ending in NotNewer carry version 2.0.0, below 2.1.2: were the versions compared first, they
// would give "none" instead of their error. Their entries are for linux, so entries for other
// platforms are validated too. The name member stands in for version, hence both together count as
// a duplicate. A repeated key is refused at any depth, but only within one object. Build metadata
// counts here, so 2.1.2+1 is newer than 2.1.2. A signature missing inside an entry and one missing
// at the top level have different texts.
INSTANTIATE_TEST_SUITE_P(
    Manifest, Manifests,
    ::testing::Values(
        ManifestCase{"Newer", R"({"version":"2.2.0","platforms":{"windows-x86_64":)" + kEntry + "}}", "found:2.2.0"},
        ManifestCase{"LeadingV", R"({"version":"v2.2.0","platforms":{"windows-x86_64":)" + kEntry + "}}",
                     "found:2.2.0"},
        ManifestCase{"NameInPlace", R"({"name":"2.2.0","platforms":{"windows-x86_64":)" + kEntry + "}}",
                     "found:2.2.0"},
        ManifestCase{"BuildMetadataNewer", R"({"version":"2.1.2+1","url":"https://mrvn.test/f","signature":"s"})",
                     "found:2.1.2+1"},
        ManifestCase{"Equal", R"({"version":"2.1.2","platforms":{"windows-x86_64":)" + kEntry + "}}", "none"},
        ManifestCase{"Lower", R"({"version":"2.0.9","url":"https://mrvn.test/f","signature":"s"})", "none"},
        ManifestCase{"TopLevelEntry", R"({"version":"2.2.0","url":"https://mrvn.test/f","signature":"s"})",
                     "found:2.2.0"},
        ManifestCase{"VersionAndName", R"({"version":"2.2.0","name":"2.2.0","url":"https://a/f","signature":"s"})",
                     "duplicate field `version`"},
        ManifestCase{"NotesTwice", R"({"version":"2.2.0","notes":"a","notes":"b","url":"https://a/f","signature":"s"})",
                     "duplicate field `notes`"},
        ManifestCase{"EntryUrlTwice",
                     R"({"version":"2.2.0","platforms":{"x":{"url":"https://a/f","url":"https://a/g","signature":"s"}}})",
                     "duplicate field `url`"},
        ManifestCase{"UnknownMemberTwice",
                     R"({"version":"2.2.0","extra":1,"extra":2,"url":"https://a/f","signature":"s"})",
                     "duplicate field `extra`"},
        ManifestCase{"MandatoryTwice",
                     R"({"version":"2.2.0","mandatory":false,"mandatory":true,"url":"https://a/f","signature":"s"})",
                     "duplicate field `mandatory`"},
        ManifestCase{"PlatformKeyTwice",
                     R"({"version":"2.2.0","platforms":{"windows-x86_64":)" + kEntry + R"(,"windows-x86_64":)" +
                         kEntry + "}}",
                     "duplicate field `windows-x86_64`"},
        ManifestCase{"PlatformKeyTwiceNotNewer",
                     R"({"version":"2.0.0","platforms":{"linux-x86_64":)" + kEntry + R"(,"linux-x86_64":)" + kEntry +
                         "}}",
                     "duplicate field `linux-x86_64`"},
        ManifestCase{"EntrySignatureTwice",
                     R"({"version":"2.2.0","platforms":{"windows-x86_64":{"url":"https://a/f","signature":"s",)"
                     R"("signature":"t"}}})",
                     "duplicate field `signature`"},
        ManifestCase{"UnknownMemberOfAnEntryTwice",
                     R"({"version":"2.2.0","platforms":{"windows-x86_64":{"url":"https://a/f","signature":"s",)"
                     R"("size":1,"size":2}}})",
                     "duplicate field `size`"},
        ManifestCase{"NestedInAnUnknownMember",
                     R"({"version":"2.2.0","meta":{"list":[{"a/b~c":1,"a/b~c":2}]},"url":"https://a/f","signature":"s"})",
                     "duplicate field `a/b~c`"},
        ManifestCase{"SameKeyInTwoObjects", R"({"version":"2.2.0","platforms":{"windows-x86_64":)" + kEntry +
                                                    R"(,"windows-x86_64-nsis":)" + kEntry + "}}",
                     "found:2.2.0"},
        ManifestCase{"MissingVersion", R"({"url":"https://a/f","signature":"s"})", "missing field `version`"},
        ManifestCase{"BadVersion", R"({"version":"2.2","url":"https://a/f","signature":"s"})", "unexpected end"},
        ManifestCase{"BadPubDate", R"({"version":"2.2.0","pub_date":"yesterday","url":"https://a/f","signature":"s"})",
                     "invalid value for `pub_date`: "},
        ManifestCase{"EntryWithoutSignatureNotNewer",
                     R"({"version":"2.0.0","platforms":{"linux-x86_64":{"url":"https://a/f"}}})",
                     "missing field `signature`"},
        ManifestCase{"EntryBadUrlNotNewer",
                     R"({"version":"2.0.0","platforms":{"linux-x86_64":{"url":"::","signature":"s"}}})",
                     "Неверный адрес: нет схемы (например, https://)"},
        ManifestCase{"NoUrl", R"({"version":"2.2.0","signature":"s"})",
                     "the `url` field was not set on the updater response"},
        ManifestCase{"NoSignature", R"({"version":"2.2.0","url":"https://a/f"})",
                     "the `signature` field was not set on the updater response"},
        ManifestCase{"NoKnownPlatform", R"({"version":"2.2.0","platforms":{"darwin-aarch64":)" + kEntry + "}}",
                     "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]`"},
        ManifestCase{"NotAnObject", R"(["2.2.0"])", "the release JSON is not an object"},
        ManifestCase{"NotJson", "<html>", "syntax error"},
        ManifestCase{"TooDeep", R"({"version":"2.2.0","x":)" + deep(200) + "}", "recursion limit exceeded"}),
    morvane::testing::CaseName());

// The plain entry comes first both in the text and in alphabetical order, so taking the first
// match would yield "plain" and fail. The address and the signature are both checked, since they
// must come from the same entry.
TEST(Manifest, TheNsisEntryWinsOverThePlainOne) {
  auto r = read_release_manifest(R"({"version":"2.2.0","platforms":{
      "windows-x86_64":{"url":"https://mrvn.test/plain","signature":"p"},
      "windows-x86_64-nsis":{"url":"https://mrvn.test/nsis","signature":"n"}}})",
                                 kCurrent);
  // Tests both layers, no error and an update present, before the lines below dereference them.
  ASSERT_TRUE(r && *r);
  EXPECT_EQ((*r)->download_url.text(), "https://mrvn.test/nsis");
  EXPECT_EQ((*r)->signature, "n");
}

}  // namespace
}  // namespace morvane

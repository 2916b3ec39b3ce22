// The signature test: the public vectors in the file forms the vendor sends,
// and the fixture signatures made with minisign itself.
#include <sodium.h>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "updates/minisign.h"
#include "updates_fixture.h"

namespace morvane {
namespace {

// Checks verify_minisign against two sources of signatures: public test vectors assembled in
// memory, and fixture files signed for particular installer files. The in-memory tests start from
// a Vector, turn it into a signature file with signature_file and a public key file with key_file,
// and pass both through b64, because the verifier takes the whole text of each file
// base64-encoded. Altering one member of a Vector therefore spoils one part of an otherwise
// well-formed file. The fixture tests add the rule that a version carried by the signature has to
// match the announced one.
std::string b64(const std::string& bytes) {
  EXPECT_EQ(sodium_init() >= 0, true);
  // The length macro counts a terminating NUL, which sodium_bin2base64 also writes. Three bytes
  // give four characters plus that NUL, so out has size 5 until pop_back() trims it to 4.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

// This line is base64 already, so in the result of key_file it is encoded a second time.
const std::string kKeyLine = "RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3";

// `line` is the signature line and `global` the second signature, both still in base64. `comment`
// holds the trusted comment without its "trusted comment: " prefix, which signature_file adds.
struct Vector {
  std::string name, line, comment, global;
};
const Vector kPrehashed{"Prehashed",
                        "RUQf6LRCGA9i559r3g7V1qNyJDApGip8MfqcadIgT9CuhV3EMhHoN1mGTkUidF/"
                        "z7SrlQgXdy8ofjb7bNJJylDOocrCo8KLzZwo=",
                        "timestamp:1556193335\tfile:test",
                        "y/rUw2y8/hOUYjZU71eHp/Wo1KZ40fGy2VJEDl34XMJM+TX48Ss/17u3IvIfbVR1FkZZSNCisQbuQY+bHwhEBg=="};
const Vector kLegacy{"Legacy",
                     "RWQf6LRCGA9i59SLOFxz6NxvASXDJeRtuZykwQepbDEGt87ig1BNpWaVWuNrm73YiIiJbq71Wi+dP9eKL8OC351vwIasSSbXxwA=",
                     "timestamp:1555779966\tfile:test",
                     "QtKMXWyYcwdpZAlPF7tE2ENJkRd1ujvKjlj1m9RtHTBnZPa5WKU5uWRs5GoP5M/VqE81QFuMKI5k/SfNQUaOAA=="};

std::string key_file(const std::string& eol = "\n") {
  return b64("untrusted comment: minisign public key E7620F1842B4E81F" + eol + kKeyLine + eol);
}

// The order of the four lines is the minisign format: untrusted comment, signature, trusted
// comment, global signature. `eol` ends each of them, the last one included, so "\r\n" gives the
// file as a Windows editor would save it.
std::string signature_file(const Vector& v, const std::string& eol = "\n") {
  return b64("untrusted comment: signature from minisign secret key" + eol + v.line + eol + "trusted comment: " +
             v.comment + eol + v.global + eol);
}

struct VectorCase {
  std::string name;
  Vector vector;
  std::string eol;
};

void PrintTo(const VectorCase& c, std::ostream* os) { *os << c.name; }

class PublicVectors : public ::testing::TestWithParam<VectorCase> {};

TEST_P(PublicVectors, VerifyTheirMessageAndRefuseAnother) {
  const auto& c = GetParam();
  const std::string sig = signature_file(c.vector, c.eol);
  // The trusted comments of both vectors carry a timestamp and a file name but no version, so the
  // announced "2.2.0" has nothing to disagree with and the file is accepted.
  EXPECT_TRUE(verify_minisign("test", sig, key_file(c.eol), "2.2.0").has_value());
  auto refused = verify_minisign("Test", sig, key_file(c.eol), "2.2.0");
  // The message differs in the case of one letter while signature and key stay as they were.
  // ASSERT ends the test on an accepted result, before error() is read from it.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kSignatureMismatch);
}

INSTANTIATE_TEST_SUITE_P(Minisign, PublicVectors,
                         ::testing::Values(VectorCase{"Prehashed", kPrehashed, "\n"},
                                           VectorCase{"Legacy", kLegacy, "\n"},
                                           VectorCase{"PrehashedCrlf", kPrehashed, "\r\n"},
                                           VectorCase{"LegacyCrlf", kLegacy, "\r\n"}),
                         morvane::testing::CaseName());

TEST(Minisign, AFlippedByteOfTheGlobalSignatureOrTrustedCommentIsRefused) {
  Vector comment = kPrehashed;
  // The signature over the message is still valid here. In minisign the global signature is what
  // covers the trusted comment, so this change shows up only if that second signature is checked.
  comment.comment = "timestamp:1556193335\tfile:tesT";
  EXPECT_EQ(verify_minisign("test", signature_file(comment), key_file(), "2.2.0").error(), kSignatureMismatch);
  Vector global = kPrehashed;
  // The choice between 'A' and 'B' guarantees a real change whatever the character was; here 'U'
  // becomes 'A'. Both belong to the base64 alphabet, so the line still decodes to the same length
  // and fails as a signature, not as a malformed text.
  global.global[3] = global.global[3] == 'A' ? 'B' : 'A';
  EXPECT_EQ(verify_minisign("test", signature_file(global), key_file(), "2.2.0").error(), kSignatureMismatch);
}

TEST(Minisign, MalformedFilesAreRefusedWithTheirOwnTexts) {
  Vector bad_alg = kPrehashed;
  // "RUQ" decodes to "ED"; "RXQ" to "E" and another letter.
  bad_alg.line[1] = 'X';
  EXPECT_FALSE(verify_minisign("test", signature_file(bad_alg), key_file(), "2.2.0"));
  // The space and '!' are outside the base64 alphabet, so this fails at the outer decoding. The
  // next two inputs decode well but lack the lines of a signature file and of a key file.
  EXPECT_FALSE(verify_minisign("test", "not base64!", key_file(), "2.2.0"));
  EXPECT_FALSE(verify_minisign("test", b64("one line only\n"), key_file(), "2.2.0"));
  EXPECT_FALSE(verify_minisign("test", signature_file(kPrehashed), b64("no key here\n"), "2.2.0"));
  Vector no_trusted = kPrehashed;
  // Built by hand because signature_file writes the right prefix. The four lines are all present,
  // and the third begins with "comment: " in place of "trusted comment: ".
  std::string file = "untrusted comment: x\n" + no_trusted.line + "\ncomment: " + no_trusted.comment + "\n" +
                     no_trusted.global + "\n";
  EXPECT_FALSE(verify_minisign("test", b64(file), key_file(), "2.2.0"));
}

// The signed content is setup.exe in all rows, so a row varies the signature, the key and the
// announced version.
struct FixtureCase {
  std::string name;
  std::string signature;  // fixture file
  std::string key;        // fixture file
  std::string version;    // announced
  std::string error;      // "" when accepted; a prefix otherwise
};

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name; }

class FixtureSignatures : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureSignatures, FollowTheKeyAndVersionRules) {
  const auto& c = GetParam();
  auto fx = testing::update_fixtures();
  auto r = verify_minisign(fx.bytes("setup.exe"), fx.signature(c.signature), fx.public_key(c.key), c.version);
  if (c.error.empty()) {
    // The streamed r.error() is evaluated only when the expectation fails, which is when there is
    // an error to read.
    EXPECT_TRUE(r.has_value()) << r.error();
  } else {
    ASSERT_FALSE(r);
    // A prefix is enough, so the message may go on with details such as the versions.
    EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
  }
}

// The vtwice signature is accepted for 2.2.0 and refused for 9.9.9, which pins that its first
// version piece decides. "vv2.2.0" passes because leading letters v do not count, while "2.2.0+1"
// is refused because build metadata does.
INSTANTIATE_TEST_SUITE_P(
    Minisign, FixtureSignatures,
    ::testing::Values(
        FixtureCase{"PrehashedWithoutVersion", "setup.exe.minisig", "vendor.pub", "2.2.0", ""},
        FixtureCase{"LegacyWithoutVersion", "setup.exe.legacy.minisig", "vendor.pub", "2.2.0", ""},
        FixtureCase{"VersionWithLeadingV", "setup.exe.v220.minisig", "vendor.pub", "2.2.0", ""},
        FixtureCase{"AnnouncedWithLeadingV", "setup.exe.v220.minisig", "vendor.pub", "vv2.2.0", ""},
        FixtureCase{"OtherPatchVersion", "setup.exe.v221.minisig", "vendor.pub", "2.2.0", "the signed version"},
        FixtureCase{"BuildMetadataDiffers", "setup.exe.v220.minisig", "vendor.pub", "2.2.0+1", "the signed version"},
        FixtureCase{"OnlyFirstVersionPiece", "setup.exe.vtwice.minisig", "vendor.pub", "2.2.0", ""},
        FixtureCase{"FirstPieceDecides", "setup.exe.vtwice.minisig", "vendor.pub", "9.9.9", "the signed version"},
        FixtureCase{"NotSemverComparedBytewise", "setup.exe.vloose.minisig", "vendor.pub", "2.2.0",
                    "the signed version"},
        FixtureCase{"AnotherKey", "setup.exe.other.minisig", "vendor.pub", "2.2.0", kSignatureOtherKey},
        FixtureCase{"SignatureOfAnotherFile", "package.msi.minisig", "vendor.pub", "2.2.0", kSignatureMismatch}),
    morvane::testing::CaseName());

}  // namespace
}  // namespace morvane

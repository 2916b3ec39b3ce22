// The embedded front end as the bridge serves it: request resolution, bytes,
// Content-Type and the page's security policy.
#include <gtest/gtest.h>
#include <sodium.h>

#include <brotli/decode.h>

#include "bridge/accept_encoding.h"
#include "bridge/bridge_fixture.h"
#include "bridge/content_policy.h"
#include "bridge/mime_type.h"
#include "support/case_name.h"

namespace morvane {
namespace {

// One request path and the fixture file whose bytes and type must come back for it.
struct AssetCase {
  const char* name;
  const char* request;
  const char* file;  // under the fixture folder
  const char* type;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const AssetCase& c, std::ostream* os) { *os << c.name; }

// Names are percent-decoded before the lookup, so %2D finds the "-" in app-1.js. A path that
// matches no file, even one ending in .js or holding a broken escape, gets the entry page with
// status 200.
const AssetCase kAssetCases[] = {
    {"Root", "/", "index.html", "text/html; charset=utf-8"},
    {"EntryPage", "/index.html", "index.html", "text/html; charset=utf-8"},
    {"PageRoute", "/stats", "index.html", "text/html; charset=utf-8"},
    {"PageRouteWithSlash", "/settings/", "index.html", "text/html; charset=utf-8"},
    {"ModuleScript", "/assets/app-1.js", "assets/app-1.js", "text/javascript; charset=utf-8"},
    {"StyleSheet", "/assets/style-1.css", "assets/style-1.css", "text/css; charset=utf-8"},
    {"Font", "/assets/font-1.ttf", "assets/font-1.ttf", "font/ttf"},
    {"PercentEncodedName", "/assets/app%2D1.js", "assets/app-1.js", "text/javascript; charset=utf-8"},
    {"EncodedSpace", "/docs/read%20me.txt", "docs/read me.txt", "text/plain; charset=utf-8"},
    {"HtmlSuffix", "/about", "about.html", "text/html; charset=utf-8"},
    {"FolderIndex", "/guide", "guide/index.html", "text/html; charset=utf-8"},
    {"FolderIndexWithSlash", "/guide/", "guide/index.html", "text/html; charset=utf-8"},
    {"UnknownScript", "/assets/x.js", "index.html", "text/html; charset=utf-8"},
    {"InvalidUtf8Name", "/assets/%FF%FE.js", "index.html", "text/html; charset=utf-8"},
    {"LonePercent", "/assets/100%", "index.html", "text/html; charset=utf-8"},
};

class AssetServing : public ::testing::TestWithParam<AssetCase> {};

TEST_P(AssetServing, AnswersTheFileWithItsType) {
  testing::BridgeFixture f;
  const auto& c = GetParam();
  auto res = f.client()->Get(c.request);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, testing::slurp(testing::fixture_web_dir() + "/" + c.file));
  // The type follows the file that was served, not the requested name: /assets/x.js falls back to
  // the entry page and must be text/html.
  EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
}

INSTANTIATE_TEST_SUITE_P(Paths, AssetServing, ::testing::ValuesIn(kAssetCases),
                         morvane::testing::CaseName());

// Uses the standard base64 alphabet with padding, the form a sha256 source in a
// Content-Security-Policy takes. The buffer length from libsodium's macro includes the closing
// zero, so the array can be returned as a text.
std::string sha256_base64(const std::string& bytes) {
  unsigned char d[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char b64[sodium_base64_ENCODED_LEN(sizeof d, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, d, sizeof d, sodium_base64_VARIANT_ORIGINAL);
  return b64;
}

TEST(AssetPolicy, EntryPageCarriesThePolicyWithTheScriptHash) {
  testing::BridgeFixture f;
  auto res = f.client()->Get("/");
  ASSERT_TRUE(res);
  // The hash is taken over the plain script file, because a browser checks the bytes after undoing
  // the Content-Encoding.
  std::string script = testing::slurp(testing::fixture_web_dir() + "/assets/app-1.js");
  EXPECT_EQ(res->get_header_value("Content-Security-Policy"),
            "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
            "connect-src 'self' ipc: http://127.0.0.1:" +
                std::to_string(f.port()) + "; script-src 'self' 'sha256-" + sha256_base64(script) +
                "'; frame-ancestors 'none'");
  EXPECT_EQ(res->get_header_value("X-Frame-Options"), "DENY");
  EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
}

// What a client's Accept-Encoding gets: the stored brotli bytes unchanged, or
// the plain file; never the library's own second compression.
struct CodingCase {
  const char* name;
  const char* accept;  // nullptr: no Accept-Encoding header
  bool brotli;         // the answer carries the stored brotli bytes
};

// Streaming a null char pointer is undefined, so the case without a header prints "none".
void PrintTo(const CodingCase& c, std::ostream* os) {
  *os << c.name << " (Accept-Encoding: " << (c.accept ? c.accept : "none") << ")";
}

const CodingCase kCodingCases[] = {
    {"Chromium", "gzip, deflate, br, zstd", true},
    {"BrotliOnly", "br", true},
    {"AnyCoding", "*", true},
    {"GzipOnlyLikeWebkitgtk", "gzip, deflate", false},
    {"BrotliRefused", "br;q=0, gzip", false},
    {"NoHeader", nullptr, false},
};

// Throws for an unknown key, so a fixture file that is missing from the table fails the test
// instead of giving a meaningless comparison.
const bridge::EmbeddedAsset& stored(std::string_view key) {
  for (const auto& a : testing::fixture_web_assets().assets)
    if (a.path == key) return a;
  throw std::runtime_error("no fixture asset " + std::string(key));
}

// The size goes in as the room in the output and comes back as the length written. Data that
// unpacks to more than the expected size therefore fails, and the text returned then does not
// match the file.
std::string unbrotli(const std::string& packed, std::size_t size) {
  std::string out(size, '\0');
  if (BrotliDecoderDecompress(packed.size(), reinterpret_cast<const uint8_t*>(packed.data()), &size,
                              reinterpret_cast<uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS)
    return "(does not unpack)";
  out.resize(size);
  return out;
}

class AssetCoding : public ::testing::TestWithParam<CodingCase> {};

TEST_P(AssetCoding, OneCodingTheStoredBytesAndTheUsualHeaders) {
  testing::BridgeFixture f;
  const auto& c = GetParam();
  // The script is a type the library would compress by itself; the font is not.
  for (const char* key : {"/assets/app-1.js", "/assets/font-1.ttf", "/index.html"}) {
    SCOPED_TRACE(key);
    auto client = f.client();
    // By default the client unpacks the body itself, which would hide whether the stored brotli
    // bytes were sent unchanged.
    client->set_decompress(false);
    httplib::Headers headers;
    if (c.accept) headers.emplace("Accept-Encoding", c.accept);
    auto res = client->Get(key, headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    std::string file = testing::slurp(testing::fixture_web_dir() + key);
    const auto& a = stored(key);
    if (c.brotli) {
      // The count catches a header sent twice, which reading the first value alone would miss.
      EXPECT_EQ(res->get_header_value_count("Content-Encoding"), 1u);
      EXPECT_EQ(res->get_header_value("Content-Encoding"), "br");
      EXPECT_EQ(res->body, std::string(reinterpret_cast<const char*>(a.data), a.size));
      // Equality with the table proves only that the bytes were passed on; unpacking them proves
      // that they are this file.
      EXPECT_EQ(unbrotli(res->body, file.size()), file);
    } else {
      EXPECT_EQ(res->get_header_value_count("Content-Encoding"), 0u);
      EXPECT_EQ(res->body, file);
    }
    // The length is that of the body as sent: the packed size for brotli, the file size otherwise.
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(res->body.size()));
    // Expected on plain answers too, so that a cache keeps the two forms apart whichever one it
    // stored first.
    EXPECT_EQ(res->get_header_value("Vary"), "Accept-Encoding");
    EXPECT_EQ(res->get_header_value("Content-Type"), bridge::mime_type(key));
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(res->get_header_value("Cache-Control"), "no-cache");
    // All three files carry the policy, not just the page; the script hashes in it are those the
    // provider gives for that key.
    EXPECT_EQ(res->get_header_value("Content-Security-Policy"),
              bridge::page_policy("http://127.0.0.1:" + std::to_string(f.port()),
                                 bridge::AssetProvider(testing::fixture_web_assets()).script_hashes(key)));
  }
}

INSTANTIATE_TEST_SUITE_P(Clients, AssetCoding, ::testing::ValuesIn(kCodingCases), testing::CaseName{});

struct AcceptCase {
  const char* name;
  const char* header;
  bool brotli;
};

void PrintTo(const AcceptCase& c, std::ostream* os) { *os << c.name << " (" << c.header << ")"; }

// A weight of zero refuses a coding however it is written, as 0 or 0.000. An entry that names br
// wins over the star, so "br;q=0, *" refuses it, and names must match whole: "brotli" is not "br".
// Letter case and spaces around the weight do not matter.
const AcceptCase kAcceptCases[] = {
    {"Listed", "gzip, br", true},
    {"UpperCase", "GZIP, BR", true},
    {"Weighted", "br;q=0.5", true},
    {"SpacedWeight", "br ; q=1.0 , gzip", true},
    {"WeightZero", "br;q=0", false},
    {"WeightZeroPointZero", "gzip, br;q=0.000", false},
    {"Star", "gzip, *", true},
    {"StarRefused", "*;q=0", false},
    {"NamedBeatsStar", "br;q=0, *", false},
    {"PrefixIsNotTheName", "brotli, gzip", false},
    {"Empty", "", false},
    {"IdentityOnly", "identity", false},
};

class AcceptEncoding : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(AcceptEncoding, TakesBrotliOnlyWhenListedAboveZero) {
  EXPECT_EQ(bridge::accepts_encoding(GetParam().header, "br"), GetParam().brotli);
}

INSTANTIATE_TEST_SUITE_P(Headers, AcceptEncoding, ::testing::ValuesIn(kAcceptCases), testing::CaseName{});

// Paths made only of slashes, or empty, lead to the entry page, and the keys come out sorted with
// a leading slash.
TEST(AssetProvider, ResolvesTheEmptyPathAndListsEveryFile) {
  bridge::AssetProvider p(testing::fixture_web_assets());
  EXPECT_EQ(p.resolve(""), "/index.html");
  EXPECT_EQ(p.resolve("//"), "/index.html");
  EXPECT_EQ(p.keys(), (std::vector<std::string>{"/about.html", "/assets/app-1.js", "/assets/font-1.ttf",
                                                "/assets/style-1.css", "/docs/read me.txt", "/guide/index.html",
                                                "/index.html"}));
  EXPECT_EQ(p.get("/assets/app-1.js"), testing::slurp(testing::fixture_web_dir() + "/assets/app-1.js"));
  // get looks up the exact key and has no fallback: a missing name gives no value, whereas the
  // same kind of request over HTTP is answered with the entry page.
  EXPECT_FALSE(p.get("/assets/nothing.js"));
}

// The fallback itself needs an entry page in the table; with none, even "/" resolves to no value.
TEST(AssetProvider, AnEmptyTableAnswersNothing) {
  static const bridge::AssetTable empty{};
  bridge::AssetProvider p(empty);
  EXPECT_FALSE(p.resolve("/"));
  EXPECT_TRUE(p.keys().empty());
  EXPECT_TRUE(p.script_hashes("/index.html").empty());
}

// Walks the table instead of a fixed list, so a file added to the fixture folder's table is
// checked without a change here.
TEST(AssetProvider, UnpackedBytesMatchTheFilesAndTheirLengths) {
  for (const auto& a : testing::fixture_web_assets().assets) {
    std::string want = testing::slurp(testing::fixture_web_dir() + std::string(a.path));
    EXPECT_EQ(a.unpacked_size, want.size()) << a.path;
    EXPECT_EQ(bridge::AssetProvider(testing::fixture_web_assets()).get(a.path), want) << a.path;
  }
}

TEST(MimeType, KnownAndUnknownExtensions) {
  EXPECT_EQ(bridge::mime_type("/a.mjs"), "text/javascript; charset=utf-8");
  EXPECT_EQ(bridge::mime_type("/a.woff2"), "font/woff2");
  EXPECT_EQ(bridge::mime_type("/a.png"), "image/png");
  EXPECT_EQ(bridge::mime_type("/a.bin"), "application/octet-stream");
  // The only dot is in the folder name, so the file has no extension and gets the type for unknown
  // ones.
  EXPECT_EQ(bridge::mime_type("/v1.2/LICENSE"), "application/octet-stream");
}

}  // namespace
}  // namespace morvane

/*
 * Checks that an update file was signed with the configured minisign key and, when the signature
 * names a version, that it is the announced one. The key and the signature each arrive as base64
 * of a whole minisign file, whose lines hold base64 again. verify_minisign decodes both, compares
 * their key ids, verifies the file and then the trusted comment, and reads the version out of that
 * comment only after its signature has held.
 */
#include "updates/minisign.h"

#include <sodium.h>

#include <array>
#include <optional>
#include <vector>

#include "core/base64.h"
#include "updates/semver.h"

namespace morvane {

namespace {

// The id follows two algorithm letters in both records, so the key or the signature itself begins
// at offset 10.
constexpr std::size_t kKeyIdBytes = 8;
constexpr std::size_t kPublicKeyBytes = 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES;  // 42
constexpr std::size_t kSignatureBytes = 2 + kKeyIdBytes + crypto_sign_BYTES;           // 74
constexpr std::string_view kTrustedPrefix = "trusted comment: ";


// Lines split at line feeds; a carriage return before a line feed is dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into the given text, so the caller must keep the decoded file alive while it
  // uses the lines.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t lf = text.find('\n', start);
    std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  // "a\nb\n" is split into "a", "b" and an empty piece, which is dropped here. Only one is
  // dropped, so an extra blank line at the end still counts and fails the callers' exact line
  // counts.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the final line feed
  return lines;
}

const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

struct PublicKey {
  std::string raw;  // "Ed", key id, key
};

std::expected<PublicKey, std::string> read_public_key(std::string_view configured) {
  auto file = base64_decode(configured);
  if (!file) return std::unexpected("the update public key is not valid base64");
  auto lines = lines_of(*file);
  if (lines.size() != 2) return std::unexpected("the update public key is not a minisign public key file");
  auto raw = base64_decode(lines[1]);
  // The size is tested before the letters are read. They are not compared with the signature's
  // letters, which alone choose the way of verifying.
  if (!raw || raw->size() != kPublicKeyBytes || (*raw)[0] != 'E' || ((*raw)[1] != 'd' && (*raw)[1] != 'D'))
    return std::unexpected("the update public key is not a minisign public key");
  return PublicKey{*raw};
}

struct Signature {
  std::string raw;  // algorithm, key id, signature
  std::string trusted_comment;
  std::string global;
};

std::expected<Signature, std::string> read_signature(std::string_view encoded) {
  auto file = base64_decode(encoded);
  if (!file) return std::unexpected("the update signature is not valid base64");
  auto lines = lines_of(*file);
  // The four lines are a free comment that is never looked at, the signature, the trusted comment
  // and the global signature.
  if (lines.size() != 4) return std::unexpected("the update signature is not a minisign signature file");
  Signature s;
  auto raw = base64_decode(lines[1]);
  if (!raw || raw->size() != kSignatureBytes) return std::unexpected("the update signature line is malformed");
  // With only these two forms let through, verify_minisign can tell them apart by the second
  // letter alone.
  if (raw->compare(0, 2, "Ed") != 0 && raw->compare(0, 2, "ED") != 0)
    return std::unexpected("the update signature uses an unsupported algorithm");
  if (!lines[2].starts_with(kTrustedPrefix)) return std::unexpected("the update signature has no trusted comment");
  auto global = base64_decode(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES)
    return std::unexpected("the update signature's global signature is malformed");
  s.raw = std::move(*raw);
  // The prefix is cut off because the global signature covers only the text after it.
  s.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  s.global = std::move(*global);
  return s;
}

// The first "version:" piece of the trusted comment, if any.
std::optional<std::string_view> signed_version(std::string_view comment) {
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = comment.find('\t', start);
    std::string_view piece = comment.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    // Pieces are separated by tabs, and 8 is the length of "version:". From
    // "timestamp:1\tversion:1.4.0" this returns "1.4.0".
    if (piece.starts_with("version:")) return piece.substr(8);
    if (tab == std::string_view::npos) return std::nullopt;
    start = tab + 1;
  }
}

bool same_version(std::string_view signed_text, std::string_view announced) {
  auto a = parse_semver(strip_leading_v(signed_text));
  auto b = parse_semver(strip_leading_v(announced));
  // Comparing parsed versions lets a signed "v1.4.0" match an announced "1.4.0". If either side
  // does not parse, the texts must be identical.
  if (a && b) return *a == *b;
  return signed_text == announced;
}

}  // namespace

std::expected<void, std::string> verify_minisign(std::string_view file, std::string_view signature,
                                                 std::string_view public_key, std::string_view version) {
  auto key = read_public_key(public_key);
  if (!key) return std::unexpected(key.error());
  auto sig = read_signature(signature);
  if (!sig) return std::unexpected(sig.error());
  // The id only tells which key was meant and gives a clearer message for a different one; the
  // proof is the verification below.
  if (sig->raw.compare(2, kKeyIdBytes, key->raw, 2, kKeyIdBytes) != 0) return std::unexpected(kSignatureOtherKey);

  const auto* pk = bytes(key->raw) + 2 + kKeyIdBytes;
  const auto* ed = bytes(sig->raw) + 2 + kKeyIdBytes;
  const auto* msg = reinterpret_cast<const unsigned char*>(file.data());
  // Starts as a failure, so only a verification that returns 0 can pass.
  int ok = -1;
  // "ED" signs a 64-byte BLAKE2b hash of the file, "Ed" the file's own bytes.
  if (sig->raw[1] == 'D') {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), msg, file.size(), nullptr, 0);
    ok = crypto_sign_verify_detached(ed, hash.data(), hash.size(), pk);
  } else {
    ok = crypto_sign_verify_detached(ed, msg, file.size(), pk);
  }
  if (ok != 0) return std::unexpected(kSignatureMismatch);

  // The global signature covers the 64 signature bytes followed by the trusted comment, which ties
  // the comment to this very signature. A comment of 30 bytes makes a message of 94.
  std::string global_msg(reinterpret_cast<const char*>(ed), crypto_sign_BYTES);
  global_msg += sig->trusted_comment;
  if (crypto_sign_verify_detached(bytes(sig->global), bytes(global_msg), global_msg.size(), pk) != 0)
    return std::unexpected(kSignatureMismatch);

  // Must stay after the global check, because until then the comment could say anything. A comment
  // without a "version:" piece skips the comparison.
  if (auto named = signed_version(sig->trusted_comment); named && !same_version(*named, version))
    return std::unexpected("the signed version " + std::string(*named) + " does not match the update's version " +
                           std::string(version));
  return {};
}

}  // namespace morvane

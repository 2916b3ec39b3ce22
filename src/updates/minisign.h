// The minisign signature test of an update file.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace morvane {

inline constexpr const char* kSignatureMismatch = "The signature verification failed";
inline constexpr const char* kSignatureOtherKey =
    "The signature was created with a different key than the one provided";

// `public_key`: base64 of a minisign public-key file (comment line, key line).
// `signature`: base64 of a minisign signature file (four lines).
// `version`: the announced version, which a "version:" piece of the trusted
// comment, when there is one, must name.
std::expected<void, std::string> verify_minisign(std::string_view file, std::string_view signature,
                                                 std::string_view public_key, std::string_view version);

}  // namespace morvane

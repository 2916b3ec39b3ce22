// Semantic versions (semver.org 2.0.0), read strictly: a version text may
// become a file name, so nothing outside the grammar is let through.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers
  std::vector<std::string> build;  // build-metadata identifiers

  std::string text() const;
  bool operator==(const SemVer&) const = default;
};

std::expected<SemVer, std::string> parse_semver(std::string_view text);

// Precedence: major, minor, patch; a release above its pre-releases; the
// pre-release identifiers; then the build metadata (none below some), so
// "2.1.2+1" orders above "2.1.2". Negative, zero or positive.
int compare_semver(const SemVer& a, const SemVer& b);

// The text without its leading "v" characters.
std::string_view strip_leading_v(std::string_view text);

}  // namespace morvane

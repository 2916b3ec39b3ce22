/*
 * Turns a version text into a SemVer and orders two of them. parse_semver first cuts off the build
 * metadata and the pre-release, then passes the three numbers to number_part and the dotted lists
 * to identifiers; the first error ends the parse. The lists keep their identifiers as text, so
 * text() can write them back unchanged, and whether one counts as a number is decided only when
 * two are compared.
 */
#include "updates/semver.h"

#include <algorithm>
#include <charconv>

namespace morvane {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }

std::expected<std::uint64_t, std::string> number_part(std::string_view s, const char* what) {
  if (s.empty()) return std::unexpected(std::string("empty ") + what + " number");
  if (!all_digits(s)) return std::unexpected(std::string("unexpected character in ") + what + " number");
  if (s.size() > 1 && s[0] == '0') return std::unexpected(std::string("invalid leading zero in ") + what + " number");
  std::uint64_t v = 0;
  // Only digits get this far, so a failure means overflow: 18446744073709551615 still fits in 64
  // bits, 18446744073709551616 does not.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size())
    return std::unexpected(std::string("value of ") + what + " number is too large");
  return v;
}

std::expected<std::vector<std::string>, std::string> identifiers(std::string_view s, bool pre) {
  const char* what = pre ? "pre-release" : "build metadata";
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = s.find('.', start);
    std::string_view id = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Catches a leading, doubled or trailing dot: after "rc." the next start equals the length,
    // and substr gives an empty piece.
    if (id.empty()) return std::unexpected(std::string("empty identifier segment in ") + what);
    if (!std::all_of(id.begin(), id.end(), is_ident_char))
      return std::unexpected(std::string("unexpected character in ") + what + " identifier");
    // Build metadata is exempt: "1.0.0-01" fails, while "1.0.0+01" passes. A lone "0" and the
    // alphanumeric "0a" are accepted in both.
    if (pre && all_digits(id) && id.size() > 1 && id[0] == '0')
      return std::unexpected("invalid leading zero in pre-release identifier");
    out.emplace_back(id);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

// Numeric identifiers order by value and below alphanumeric ones.
int compare_identifier(const std::string& a, const std::string& b) {
  bool na = all_digits(a), nb = all_digits(b);
  if (na && nb) {
    // Identifiers have no length limit, so values are compared as text instead of being converted.
    // Without leading zeros the shorter number is the smaller ("9" below "10"), and equal lengths
    // compare digit by digit.
    auto strip = [](const std::string& s) {
      std::size_t i = s.find_first_not_of('0');
      return i == std::string::npos ? std::string_view() : std::string_view(s).substr(i);
    };
    auto sa = strip(a), sb = strip(b);
    if (sa.size() != sb.size()) return sa.size() < sb.size() ? -1 : 1;
    if (int c = sa.compare(sb)) return c < 0 ? -1 : 1;
    // Keeps "1" and "01" apart, so that 0 is returned only for identical text, in line with
    // operator==.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;  // fewer leading zeros first
    return 0;
  }
  if (na != nb) return na ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compare_lists(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (int c = compare_identifier(a[i], b[i])) return c;
  // The shared positions are equal here, so the shorter list comes first: "rc" below "rc.1".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

}  // namespace

std::string SemVer::text() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre.size(); ++i) s += (i ? "." : "-") + pre[i];
  for (std::size_t i = 0; i < build.size(); ++i) s += (i ? "." : "+") + build[i];
  return s;
}

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
  if (text.empty()) return std::unexpected("empty string, expected a semver version");
  SemVer v;
  std::string_view rest = text;
  std::string_view build, pre;
  // The '+' is cut off before the '-' is looked for, because build metadata may itself contain
  // '-': "1.0.0+a-b" has no pre-release.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    build = rest.substr(plus + 1);
    rest = rest.substr(0, plus);
    // Must be caught here: further down, an empty `build` means that there was no '+'.
    if (build.empty()) return std::unexpected("empty identifier segment in build metadata");
  }
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    pre = rest.substr(dash + 1);
    rest = rest.substr(0, dash);
    if (pre.empty()) return std::unexpected("empty identifier segment in pre-release");
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  const char* names[] = {"major version", "minor version", "patch version"};
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = rest.find('.');
    // The error names the part that is absent, not the current one: "2.1" fails at i = 1 with
    // "patch version".
    if (i < 2 && dot == std::string_view::npos)
      return std::unexpected(std::string("unexpected end of input while parsing ") + names[i + 1]);
    if (i == 2 && dot != std::string_view::npos) return std::unexpected("unexpected character '.' after patch version number");
    auto n = number_part(rest.substr(0, dot), names[i]);
    if (!n) return std::unexpected(n.error());
    *parts[i] = *n;
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  }
  if (!pre.empty()) {
    auto ids = identifiers(pre, true);
    if (!ids) return std::unexpected(ids.error());
    v.pre = std::move(*ids);
  }
  if (!build.empty()) {
    auto ids = identifiers(build, false);
    if (!ids) return std::unexpected(ids.error());
    v.build = std::move(*ids);
  }
  return v;
}

int compare_semver(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // compare_lists puts an empty list first, which is the wrong way round for a release, so this
  // case is settled before it is called.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;
  if (int c = compare_lists(a.pre, b.pre)) return c;
  return compare_lists(a.build, b.build);
}

// Drops each leading lower-case 'v': "vv2.1.2" gives "2.1.2", and "vvv" gives an empty view. The
// result points into the caller's text.
std::string_view strip_leading_v(std::string_view text) {
  std::size_t i = text.find_first_not_of('v');
  return i == std::string_view::npos ? std::string_view() : text.substr(i);
}

}  // namespace morvane

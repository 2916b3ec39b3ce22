/*
 * Decides from an Accept-Encoding header whether one content coding may be used. accepts_encoding
 * walks the comma-separated members and remembers the weight of the coding itself and of "*"
 * apart, so their order in the header does not matter. The helpers work on views into the header
 * and copy nothing.
 */
#include "bridge/accept_encoding.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace morvane::bridge {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool same_text(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The weight of one list member ("gzip;q=0.5" → 0.5); 1 without a "q".
double weight(std::string_view params) {
  while (!params.empty()) {
    std::size_t semi = params.find(';');
    std::string_view p = trim(params.substr(0, semi));
    params = semi == std::string_view::npos ? std::string_view{} : params.substr(semi + 1);
    // Parameters other than "q" are passed over; the first "q" found decides.
    if (p.size() < 2 || std::tolower(static_cast<unsigned char>(p[0])) != 'q' || p[1] != '=') continue;
    double q = 0;
    auto value = trim(p.substr(2));
    // An empty value also lands in the error case and gives 0.
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), q);
    return ec == std::errc{} ? q : 0;  // an unreadable weight refuses rather than guesses
  }
  return 1;
}

}  // namespace

bool accepts_encoding(std::string_view header, std::string_view coding) {
  std::optional<double> named, any;
  while (!header.empty()) {
    std::size_t comma = header.find(',');
    std::string_view member = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
    std::size_t semi = member.find(';');
    std::string_view name = trim(member.substr(0, semi));
    double q = semi == std::string_view::npos ? 1 : weight(member.substr(semi + 1));
    if (same_text(name, coding)) named = q;
    else if (name == "*") any = q;
  }
  // An explicit entry beats the wildcard: for "*, br;q=0" the coding "br" has named = 0 and any =
  // 1, so it is refused, while "gzip" has only any = 1 and is accepted.
  if (named) return *named > 0;
  return any && *any > 0;
}

}  // namespace morvane::bridge

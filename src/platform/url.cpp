// The one URL parser of every backend: the grammar of RFC 3986 for absolute
// URLs with an authority, narrowed to what an HTTPS client may be handed.
#include "platform/url.h"

#include <algorithm>

namespace morvane::platform {

namespace {

// Splits an absolute URL into its parts, giving a user-facing text for each kind of refusal.
// parse_url goes through scheme, character set, authority, host and port, then the escapes, while
// small stateless predicates judge one piece each. A Url is filled only once all checks have
// passed, and its text is rebuilt from the stored parts, so the two cannot disagree.
constexpr const char* kNoScheme = "Неверный адрес: нет схемы (например, https://)";
constexpr const char* kBadChar = "Неверный адрес: пробел, управляющий символ или символ не из ASCII";
constexpr const char* kNoAuthority = "Неверный адрес: после схемы нет «//» и имени сервера";
constexpr const char* kUserinfo = "Неверный адрес: имя пользователя и пароль в адресе не поддерживаются";
constexpr const char* kNoHost = "Неверный адрес: нет имени сервера";
constexpr const char* kBadHost = "Неверный адрес: недопустимое имя сервера";
constexpr const char* kBadPort = "Неверный адрес: порт должен быть числом от 1 до 65535";
constexpr const char* kBadPercent = "Неверный адрес: за знаком % не две шестнадцатеричные цифры";

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )
bool valid_scheme(std::string_view s) {
  if (s.empty() || !is_alpha(s[0])) return false;
  return std::ranges::all_of(s, [](char c) { return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.'; });
}

// Works whether char is signed or not: a byte from 0x80 up is either negative and fails the first
// test, or fails the second.
bool printable_ascii(std::string_view s) {
  return std::ranges::all_of(s, [](char c) { return c > ' ' && c < '\x7F'; });
}

// The length test comes first, so both digits are read only when they exist: in "a%4" the sign is
// at 1, and 1 + 2 reaches the size 3, which refuses it.
bool valid_escapes(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == '%' && (i + 2 >= s.size() || !is_hex(s[i + 1]) || !is_hex(s[i + 2]))) return false;
  return true;
}

// Labels of letters, digits, "-" and "_", none empty; one trailing dot.
bool valid_dns_name(std::string_view s) {
  // Only one dot goes: "a.." becomes "a.", whose last label is then empty and fails.
  if (s.ends_with('.')) s.remove_suffix(1);
  if (s.empty()) return false;
  std::size_t label = 0;
  for (char c : s) {
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
    } else if (is_alpha(c) || is_digit(c) || c == '-' || c == '_') {
      ++label;
    } else {
      return false;
    }
  }
  return label > 0;
}

// Serves the tail of an IPv6 literal, so it must consume the whole rest of the text. At most three
// digits are read per part; a fourth is then found where a dot must stand and fails.
bool valid_ipv4(std::string_view s) {
  int parts = 0;
  while (true) {
    std::size_t n = 0;
    int value = 0;
    while (n < s.size() && is_digit(s[n]) && n < 3) value = value * 10 + (s[n++] - '0');
    // A lone "0" passes, but "01" does not.
    if (n == 0 || value > 255 || (n > 1 && s[0] == '0')) return false;
    ++parts;
    s.remove_prefix(n);
    if (s.empty()) return parts == 4;
    if (s[0] != '.' || parts == 4) return false;
    s.remove_prefix(1);
  }
}

// RFC 4291 text form: up to eight groups of 1-4 hex digits, one "::" at most,
// an IPv4 address in place of the last two groups. No zone.
bool valid_ipv6(std::string_view s) {
  int groups = 0;
  bool elided = false;
  // A leading "::" is taken here because the loop expects each round to begin with a digit.
  if (s.starts_with("::")) {
    elided = true;
    s.remove_prefix(2);
    if (s.empty()) return true;
  }
  while (true) {
    std::size_t n = 0;
    while (n < s.size() && is_hex(s[n])) ++n;
    // The digits just counted belong to a dotted address, so nothing has been removed yet and
    // valid_ipv4 sees it from its first digit.
    if (n < s.size() && s[n] == '.') {
      if (!valid_ipv4(s)) return false;
      groups += 2;
      break;
    }
    if (n == 0 || n > 4) return false;
    ++groups;
    s.remove_prefix(n);
    if (s.empty()) break;
    if (s[0] != ':') return false;
    s.remove_prefix(1);
    // In "1::2" the first colon is already gone, so a second one here marks the elision; the loop
    // goes on with "2" and ends with two groups.
    if (s.starts_with(':')) {
      if (elided) return false;
      elided = true;
      s.remove_prefix(1);
      if (s.empty()) break;
    } else if (s.empty()) {
      return false;  // a trailing single ":"
    }
  }
  // "::" must stand for at least one group, so eight written groups beside it are refused.
  return elided ? groups < 8 : groups == 8;
}

std::expected<std::optional<int>, std::string> read_port(std::string_view s) {
  if (s.empty()) return std::nullopt;
  // The length limit keeps the sum below at 99999 or less, so it cannot overflow an int.
  if (s.size() > 5 || !std::ranges::all_of(s, is_digit)) return std::unexpected(kBadPort);
  int value = 0;
  for (char c : s) value = value * 10 + (c - '0');
  if (value < 1 || value > 65535) return std::unexpected(kBadPort);
  return value;
}

}  // namespace

int Url::port_or_default() const {
  if (port_) return *port_;
  if (scheme_ == "https") return 443;
  if (scheme_ == "http") return 80;
  return 0;
}

std::string Url::target() const { return query_.empty() ? path_ : path_ + "?" + query_; }

std::expected<Url, std::string> parse_url(std::string_view text, Userinfo userinfo) {
  const std::size_t colon = text.find(':');
  // "localhost:8080/x" passes here with "localhost" as its scheme and is refused below for the
  // missing "//".
  if (colon == std::string_view::npos || !valid_scheme(text.substr(0, colon))) return std::unexpected(kNoScheme);
  if (!printable_ascii(text)) return std::unexpected(kBadChar);
  std::string_view rest = text.substr(colon + 1);
  if (!rest.starts_with("//")) return std::unexpected(kNoAuthority);
  rest.remove_prefix(2);

  // Cutting the authority off first keeps an "@" or ":" in the path or query from being read as
  // user information or a port.
  const std::size_t authority_end = std::min(rest.find_first_of("/?#"), rest.size());
  std::string_view authority = rest.substr(0, authority_end);
  rest.remove_prefix(authority_end);
  // As browsers read it, the host follows the last "@".
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    if (userinfo == Userinfo::refused) return std::unexpected(kUserinfo);
    // Dropped before the port is looked for, so the colon in "user:pass@host" is not taken for the
    // port's.
    authority.remove_prefix(at + 1);
  }

  std::string_view host, port_text;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos || !valid_ipv6(authority.substr(1, close - 1)))
      return std::unexpected(kBadHost);
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) return std::unexpected(kBadHost);
    if (!after.empty()) port_text = after.substr(1);
  } else {
    // Without a colon port_at is npos and substr takes the whole authority. With "a:b:80" the host
    // is "a:b", which valid_dns_name refuses.
    const std::size_t port_at = authority.rfind(':');
    host = authority.substr(0, port_at);
    if (port_at != std::string_view::npos) port_text = authority.substr(port_at + 1);
    if (host.empty()) return std::unexpected(kNoHost);
    if (!valid_dns_name(host)) return std::unexpected(kBadHost);
  }
  auto port = read_port(port_text);
  if (!port) return std::unexpected(port.error());

  const std::size_t fragment_at = std::min(rest.find('#'), rest.size());
  std::string_view path_and_query = rest.substr(0, fragment_at);
  // Checks the fragment too, so a broken escape there fails the parse although the fragment is not
  // kept.
  if (!valid_escapes(rest)) return std::unexpected(kBadPercent);
  const std::size_t query_at = std::min(path_and_query.find('?'), path_and_query.size());

  Url u;
  u.scheme_ = ascii_lower(text.substr(0, colon));
  u.host_ = ascii_lower(host);
  u.port_ = *port;
  u.has_userinfo_ = at != std::string_view::npos;
  u.path_ = query_at == 0 ? "/" : std::string(path_and_query.substr(0, query_at));
  if (query_at < path_and_query.size()) u.query_ = path_and_query.substr(query_at + 1);
  u.text_ = u.scheme_ + "://" + u.host_ + (u.port_ ? ":" + std::to_string(*u.port_) : "") + u.target();
  return u;
}

}  // namespace morvane::platform

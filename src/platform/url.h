// Absolute URLs of the form scheme://host[:port][/path][?query][#fragment],
// parsed by one body for every backend. A request is made from these parts,
// never from the text again, so the address a caller tested is the address
// fetched.
//
// What the parser keeps and refuses:
// - the scheme and the host are lower-cased (ASCII); the path and the query
//   stay byte for byte, percent-encoding included (a "%" must start a valid
//   escape);
// - only printable ASCII: a space, a control character or a byte above 0x7E
//   anywhere is refused (an internationalised host is written in punycode);
// - user name and password ("user:pass@host") are refused: the program never
//   logs in through a URL, and "https://vendor@other/" reads as the vendor's
//   address to a person while it names another host. A caller that judges an
//   address handed to it by a server (Userinfo::kept) gets such a URL parsed,
//   marked, and without the user information in any of its parts, so that it
//   can refuse it in its own words;
// - the host is a DNS name (letters, digits, "-", "_", "." with no empty
//   label; one trailing dot is kept as written) or an IPv6 literal in
//   brackets, kept with its brackets and without a zone;
// - a port is 1 to 65535; an empty one ("host:/") counts as none;
// - the fragment is dropped: it is never sent.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::platform {

// Whether user information before the host fails the parse or is marked.
enum class Userinfo { refused, kept };

class Url {
 public:
  Url() = default;

  // scheme://host[:port]path[?query], the form requested.
  const std::string& text() const { return text_; }
  // ASCII lower case.
  const std::string& scheme() const { return scheme_; }
  // ASCII lower case; an IPv6 literal with its brackets ("[::1]").
  const std::string& host() const { return host_; }
  // The port written in the URL, if any.
  std::optional<int> port() const { return port_; }
  // The written port, else 443 for https and 80 for http (0 for another scheme).
  int port_or_default() const;
  // Begins with "/"; "/" when the URL has no path.
  const std::string& path() const { return path_; }
  // The text after "?" ("" when there is none).
  const std::string& query() const { return query_; }
  // What the request line names: the path and, when there is one, "?" and the query.
  std::string target() const;
  // The text held user information ("user@" or "user:pass@" before the host),
  // which no part keeps.
  bool has_userinfo() const { return has_userinfo_; }

 private:
  friend std::expected<Url, std::string> parse_url(std::string_view text, Userinfo userinfo);
  std::string text_, scheme_, host_, path_, query_;
  std::optional<int> port_;
  bool has_userinfo_ = false;
};

// Parses an absolute URL; the error is a user-facing text of its own
// ("Неверный адрес: ...").
std::expected<Url, std::string> parse_url(std::string_view text, Userinfo userinfo = Userinfo::refused);

}  // namespace morvane::platform

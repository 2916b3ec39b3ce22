// A local stand-in for the vendor update service: HTTPS on 127.0.0.1 with a
// "localhost" certificate from the fixture set's own CA. It answers the
// update check and serves the fixture installers, and on demand misbehaves
// the ways a real service or network can (stall, slow or endless body, a
// length declared but never sent, a redirect). Every request is logged.
// Tests run it in process; tools/update_vendor.cpp runs it from the command
// line. Made by tools/update_vendor/make_fixtures.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morvane::vendor {

// The fixture set's folder and what is in it.
struct Fixtures {
  std::string dir;
  std::string path(const std::string& name) const { return dir + "/" + name; }
  std::string ca_file() const { return path("ca.pem"); }
  // Base64 of a public-key file, the form the updater is configured with.
  std::string public_key(const std::string& name = "vendor.pub") const;
  // Base64 of a signature file, the form a manifest carries.
  std::string signature(const std::string& name) const;
  std::string bytes(const std::string& name) const;
};

// How the check endpoint answers.
struct CheckAnswer {
  int status = 204;
  std::string body;               // for 2xx: the manifest
  std::chrono::milliseconds stall{0};  // before the head
  std::string location;           // sent as Location (a redirect)
};

inline CheckAnswer check_answer(int status, std::string body = {}, std::chrono::milliseconds stall = {},
                                std::string location = {}) {
  return CheckAnswer{status, std::move(body), stall, std::move(location)};
}

// How one file under /files/ is served.
struct FileAnswer {
  std::string bytes;
  int status = 200;
  bool content_length = true;                  // false: chunked, no length
  std::optional<std::uint64_t> declared_only;  // this Content-Length, then the connection ends
  std::size_t chunk = 0;                       // piece size (0: whole)
  std::chrono::milliseconds chunk_delay{0};    // pause before each piece
  std::chrono::milliseconds stall{0};          // before the head
  bool endless = false;                        // pieces of zeros until the client goes
  std::string location;                        // sent as Location (a redirect)
};

struct LoggedRequest {
  std::string path;
  std::string query;
  std::map<std::string, std::string> headers;  // names in lower case
  std::chrono::steady_clock::time_point at;
};

class VendorServer {
 public:
  // Starts listening on 127.0.0.1 (port 0: any free port).
  explicit VendorServer(Fixtures fixtures, int port = 0);
  ~VendorServer();
  VendorServer(const VendorServer&) = delete;
  VendorServer& operator=(const VendorServer&) = delete;

  int port() const;
  // "https://localhost:PORT".
  std::string origin() const;
  // The endpoint template on this server.
  std::string endpoint() const;
  // The URL of a file under /files/.
  std::string file_url(const std::string& name) const;
  const Fixtures& fixtures() const;

  void set_check(CheckAnswer answer);
  // Serves a fixture file, or the given answer, under /files/NAME.
  void serve_file(const std::string& name, FileAnswer answer);
  void serve_fixture(const std::string& name);

  std::vector<LoggedRequest> requests() const;
  // Requests whose path begins with the prefix.
  std::vector<LoggedRequest> requests_to(const std::string& path_prefix) const;

  struct State;  // the listener, the answers and the log

 private:
  std::shared_ptr<State> state_;
};

// A release manifest naming one file of this server under "platforms".
struct ReleaseOffer {
  std::string version = "2.2.0";
  std::string notes = "Исправления";
  std::string file = "setup.exe";
  std::string signature_file;             // default: FILE.minisig
  std::string platform_key = "windows-x86_64";
  std::optional<std::string> url;         // default: this server's file URL
  std::string mandatory_json;             // raw JSON value of "mandatory" ("" = none)
};
std::string manifest_json(const VendorServer& server, const ReleaseOffer& release);

}  // namespace morvane::vendor

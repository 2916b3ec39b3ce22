// The local vendor update service from the command line:
//   update_vendor --fixtures DIR [--port N] [--version V] [--file NAME]
//                 [--mandatory] [--none] [--cut-short]
// Serves the update check (a manifest offering VERSION with the fixture file
// NAME, or 204 with --none) and the fixture files on https://localhost:PORT
// (with --cut-short the offered file's whole length is declared and the
// connection ends after half of it),
// prints one JSON line with the endpoint, the test CA (PEM text) and the public key, and
// runs until it is interrupted.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "fixtures/update_vendor/vendor_server.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: update_vendor --fixtures DIR [--port N] [--version V] [--file NAME] [--mandatory] [--none] "
               "[--cut-short]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  int port = 0;
  bool none = false;
  bool cut_short = false;
  morvane::vendor::ReleaseOffer release;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--fixtures") dir = next();
    else if (a == "--port") port = std::atoi(next().c_str());
    else if (a == "--version") release.version = next();
    else if (a == "--file") release.file = next();
    else if (a == "--mandatory") release.mandatory_json = "true";
    else if (a == "--none") none = true;
    else if (a == "--cut-short") cut_short = true;
    else return usage();
  }
  if (dir.empty()) return usage();
  try {
    morvane::vendor::VendorServer server(morvane::vendor::Fixtures{dir}, port);
    server.serve_fixture(release.file);
    if (cut_short) {
      morvane::vendor::FileAnswer answer;
      answer.bytes = server.fixtures().bytes(release.file);
      answer.cut_after = answer.bytes.size() / 2;
      server.serve_file(release.file, std::move(answer));
    }
    morvane::vendor::CheckAnswer check;
    if (!none) {
      check.status = 200;
      check.body = morvane::vendor::manifest_json(server, release);
    }
    server.set_check(check);
    nlohmann::json line = {{"endpoint", server.endpoint()},
                           {"trust_anchor", server.fixtures().trust_anchor()},
                           {"public_key", server.fixtures().public_key()},
                           {"port", server.port()}};
    std::cout << line.dump() << std::endl;
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock lock(m);
    cv.wait(lock, [] { return false; });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "update_vendor: %s\n", e.what());
    return 1;
  }
}

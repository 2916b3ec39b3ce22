#include "bridge/page_route.h"

#include <algorithm>
#include <string>

#include "bridge/accept_encoding.h"
#include "bridge/content_policy.h"
#include "bridge/mime_type.h"

namespace morvane::bridge {

namespace {

bool accepts_brotli(const httplib::Request& req) {
  std::string all;
  for (auto [it, end] = req.headers.equal_range("Accept-Encoding"); it != end; ++it) all += it->second + ",";
  return accepts_encoding(all, "br");
}

// The library compresses a body it holds itself when the client accepts a
// coding; bytes handed over through a provider of known length go out as
// they are. They live as long as the asset provider the provider keeps.
void send_unchanged(httplib::Response& res, std::string_view bytes, const std::string& type,
                    const std::shared_ptr<const AssetProvider>& assets) {
  if (bytes.empty()) return res.set_content("", type);
  res.set_content_provider(bytes.size(), type,
                           [bytes, keep = assets](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(bytes.data() + offset, std::min(length, bytes.size() - offset));
                           });
}

}  // namespace

void serve_page(const std::shared_ptr<const AssetProvider>& assets, std::string_view origin,
                const httplib::Request& req, httplib::Response& res) {
  auto key = assets ? assets->resolve_decoded(req.path) : std::nullopt;
  auto body = key ? assets->body(*key, accepts_brotli(req)) : std::nullopt;
  if (!body) {
    res.status = 404;
    res.set_content("not found", "text/plain; charset=utf-8");
    return;
  }
  res.set_header("Content-Security-Policy", page_policy(origin, assets->script_hashes(*key)));
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Cache-Control", "no-cache");
  res.set_header("Vary", "Accept-Encoding");
  if (!body->encoding.empty()) res.set_header("Content-Encoding", std::string(body->encoding));
  send_unchanged(res, body->bytes, std::string(mime_type(*key)), assets);
}

}  // namespace morvane::bridge

// posix backend of platform/http.h: libcurl's easy interface (OpenSSL
// underneath). The URL goes in as its parsed parts: scheme, host and port
// through a CURLU handle, and the path and query as the request target
// itself (CURLOPT_REQUEST_TARGET), because libcurl would rewrite escapes in
// a path it is given ("%7B" becomes "%7b"). A trust anchor goes in as a CA
// blob, with the system's CA file and folder switched off.
#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/http_backend.h"

namespace morvane::platform {

namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  const HttpHandlers* handlers = nullptr;
  CURL* easy = nullptr;
  bool head_sent = false;
  bool stopped = false;

  bool send_head() {
    if (head_sent) return true;
    head_sent = true;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    HttpHead head;
    head.status = static_cast<int>(status);
    if (length >= 0) head.content_length = static_cast<std::uint64_t>(length);
    if (handlers->on_head && !handlers->on_head(head)) stopped = true;
    return !stopped;
  }
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  std::string_view line(data, n);
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) return n;  // an interim answer; the real head follows
    if (!t->send_head()) return 0;
  }
  return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  if (!t->send_head()) return 0;
  if (t->handlers->on_chunk && !t->handlers->on_chunk(std::string_view(data, n))) {
    t->stopped = true;
    return 0;
  }
  return n;
}

struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct EasyFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// The server of `url` in a CURLU, set part by part.
std::unique_ptr<CURLU, UrlFree> curl_server_of(const Url& url) {
  std::unique_ptr<CURLU, UrlFree> u(curl_url());
  if (!u) return nullptr;
  const std::string port = std::to_string(url.port_or_default());
  const bool ok = curl_url_set(u.get(), CURLUPART_SCHEME, url.scheme().c_str(), 0) == CURLUE_OK &&
                  curl_url_set(u.get(), CURLUPART_HOST, url.host().c_str(), 0) == CURLUE_OK &&
                  curl_url_set(u.get(), CURLUPART_PORT, port.c_str(), 0) == CURLUE_OK;
  return ok ? std::move(u) : nullptr;
}

// The stage of a failed transfer. A trust anchor libcurl cannot read is the
// request's fault, as on WinHTTP, where it is read before anything is sent.
HttpStage stage_of(CURLcode rc) {
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpStage::address;
    case CURLE_COULDNT_CONNECT:
      return HttpStage::connect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return HttpStage::tls;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpStage::timeout;
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_FAILED_INIT:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpStage::request;
    default:  // a broken or garbled answer: receive, send, partial body, not HTTP
      return HttpStage::response;
  }
}

}  // namespace

std::expected<void, HttpError> http_exchange(const Url& url, const HttpRequest& request, const HttpHandlers& handlers) {
  const std::string& host = url.host();
  global_init();
  std::unique_ptr<CURLU, UrlFree> server = curl_server_of(url);
  if (!server) return std::unexpected(http_error(HttpStage::request, host));
  std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  if (!easy) return std::unexpected(http_error(HttpStage::request, host));
  CURL* c = easy.get();

  // The deadline and the time-out both become libcurl's one time-out; which
  // of them was nearer decides how an expiry is reported.
  auto limit = request.timeout;
  bool deadline_nearer = false;
  if (request.deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*request.deadline - mono_now());
    if (left <= std::chrono::milliseconds(0)) return std::unexpected(http_error(HttpStage::deadline, host));
    if (limit.count() == 0 || left < limit) {
      limit = left;
      deadline_nearer = true;
    }
  }

  std::unique_ptr<curl_slist, SlistFree> headers;
  for (const auto& [name, value] : request.headers) {
    std::string line = name + ": " + value;
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (!next) return std::unexpected(http_error(HttpStage::request, host));
    (void)headers.release();
    headers.reset(next);
  }

  Transfer t;
  t.handlers = &handlers;
  t.easy = c;
  curl_easy_setopt(c, CURLOPT_CURLU, server.get());
  const std::string target = url.target();
  curl_easy_setopt(c, CURLOPT_REQUEST_TARGET, target.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_blob anchor{const_cast<char*>(request.trust_anchor.data()), request.trust_anchor.size(), CURL_BLOB_COPY};
  if (!request.trust_anchor.empty()) {
    // In place of the system's roots, not beside them.
    curl_easy_setopt(c, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &anchor);
  }
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  if (limit.count() > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);

  CURLcode rc = curl_easy_perform(c);
  if (t.stopped) return std::unexpected(http_error(HttpStage::stopped, host));
  if (rc == CURLE_OPERATION_TIMEDOUT && deadline_nearer) return std::unexpected(http_error(HttpStage::deadline, host));
  if (rc != CURLE_OK) return std::unexpected(http_error(stage_of(rc), host));
  if (!t.send_head()) return std::unexpected(http_error(HttpStage::stopped, host));
  return {};
}

}  // namespace morvane::platform

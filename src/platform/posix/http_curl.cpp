// posix backend of platform/http.h: libcurl's easy interface.
// libcurl behind platform/http.h. The parsed URL handle (CURLU) is handed to
// the transfer itself, so nothing re-parses the text between test and fetch.
#include <curl/curl.h>

#include <mutex>

#include "platform/http.h"

namespace morvane::platform {

struct UrlHandle {
  CURLU* url = nullptr;
  ~UrlHandle() { curl_url_cleanup(url); }
};

namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string url_part(CURLU* u, CURLUPart part) {
  char* out = nullptr;
  if (curl_url_get(u, part, &out, 0) != CURLUE_OK || !out) return {};
  std::string s(out);
  curl_free(out);
  return s;
}

std::string ascii_lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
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

}  // namespace

std::expected<Url, std::string> parse_url(std::string_view text) {
  global_init();
  auto handle = std::make_shared<UrlHandle>();
  handle->url = curl_url();
  if (!handle->url) return std::unexpected(std::string(curl_url_strerror(CURLUE_OUT_OF_MEMORY)));
  std::string owned(text);
  if (owned.find('\0') != std::string::npos)
    return std::unexpected(std::string(curl_url_strerror(CURLUE_MALFORMED_INPUT)));
  CURLUcode rc = curl_url_set(handle->url, CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) return std::unexpected(std::string(curl_url_strerror(rc)));
  Url u;
  u.text_ = url_part(handle->url, CURLUPART_URL);
  u.scheme_ = ascii_lower(url_part(handle->url, CURLUPART_SCHEME));
  u.host_ = ascii_lower(url_part(handle->url, CURLUPART_HOST));
  if (std::string port = url_part(handle->url, CURLUPART_PORT); !port.empty()) u.port_ = std::stoi(port);
  u.handle_ = std::move(handle);
  return u;
}

std::expected<void, HttpError> http_get(const Url& url, const HttpRequest& request, const HttpHandlers& handlers) {
  global_init();
  std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  if (!easy) return std::unexpected(HttpError{HttpError::Kind::transport, "failed to create the HTTP client"});
  CURL* c = easy.get();

  // The deadline and the time-out both become libcurl's one time-out; which
  // of them was nearer decides how an expiry is reported.
  auto limit = request.timeout;
  bool deadline_nearer = false;
  if (request.deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*request.deadline - mono_now());
    if (left <= std::chrono::milliseconds(0))
      return std::unexpected(HttpError{HttpError::Kind::deadline, {}});
    if (limit.count() == 0 || left < limit) {
      limit = left;
      deadline_nearer = true;
    }
  }

  std::unique_ptr<curl_slist, SlistFree> headers;
  for (const auto& [name, value] : request.headers) {
    std::string line = name + ": " + value;
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (!next) return std::unexpected(HttpError{HttpError::Kind::transport, "out of memory"});
    (void)headers.release();
    headers.reset(next);
  }

  Transfer t;
  t.handlers = &handlers;
  t.easy = c;
  char error_buf[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_CURLU, url.handle()->url);
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buf);
  if (limit.count() > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);

  CURLcode rc = curl_easy_perform(c);
  if (t.stopped) return std::unexpected(HttpError{HttpError::Kind::stopped, {}});
  if (rc == CURLE_OPERATION_TIMEDOUT && deadline_nearer)
    return std::unexpected(HttpError{HttpError::Kind::deadline, {}});
  if (rc != CURLE_OK) {
    std::string text = error_buf[0] ? std::string(error_buf) : std::string(curl_easy_strerror(rc));
    return std::unexpected(HttpError{HttpError::Kind::transport, std::move(text)});
  }
  if (!t.send_head()) return std::unexpected(HttpError{HttpError::Kind::stopped, {}});
  return {};
}

}  // namespace morvane::platform

// win32 backend of platform/http.h: WinHTTP (winhttp.dll) in synchronous
// mode. The session takes the system's proxy settings
// (WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY), redirects are switched off twice
// (the redirect policy "never" and WINHTTP_DISABLE_REDIRECTS), no
// Accept-Encoding is added, and the request is built from the URL's parts
// with WinHTTP's escaping off, so the path and query go out as the caller
// tested them. A trust anchor is checked by trust_anchor.h after the
// handshake and before the body. Each blocking call gets what is left of the
// time-out or the deadline as WinHTTP's own time-outs.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/http_backend.h"
#include "platform/win32/trust_anchor.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

namespace {

using win32::wide;

// Pieces handed to on_chunk are at most this long.
constexpr DWORD kChunk = 64 * 1024;

struct InternetClose {
  void operator()(HINTERNET h) const { WinHttpCloseHandle(h); }
};
using Internet = std::unique_ptr<void, InternetClose>;

struct CertFree {
  void operator()(PCCERT_CONTEXT c) const { CertFreeCertificateContext(c); }
};

// Windows documents ERROR_WINHTTP_TIMEOUT for every expired time-out; wine
// answers a read that waited too long with the socket's WSAETIMEDOUT.
bool is_timeout(DWORD code) { return code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT; }

// Windows reports a chain it does not trust as ERROR_WINHTTP_SECURE_FAILURE;
// wine reports every failed handshake as ERROR_WINHTTP_SECURE_CHANNEL_ERROR.
bool is_tls(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
      return true;
    default:
      return false;
  }
}

// The stage of a failed call: what the code names, else what the call was
// doing (`otherwise`).
HttpError failure(HttpStage otherwise, const std::string& host, DWORD code) {
  HttpStage stage = otherwise;
  if (code == ERROR_WINHTTP_NAME_NOT_RESOLVED) stage = HttpStage::address;
  else if (code == ERROR_WINHTTP_CANNOT_CONNECT) stage = HttpStage::connect;
  else if (is_tls(code)) stage = HttpStage::tls;
  else if (is_timeout(code)) stage = HttpStage::timeout;
  return http_error(stage, host);
}

// The nearer of the request's time-out and its deadline.
class Limit {
 public:
  explicit Limit(const HttpRequest& r) {
    const MonoTime now = mono_now();
    if (r.timeout.count() > 0) end_ = now + r.timeout;
    if (r.deadline && (!end_ || *r.deadline < *end_)) {
      end_ = *r.deadline;
      deadline_ = true;
    }
  }
  bool bounded() const { return end_.has_value(); }
  // Milliseconds left, at least 1 (0 would mean "no time-out" to WinHTTP);
  // none once the time is up.
  std::optional<int> left() const {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*end_ - mono_now()).count();
    if (ms <= 0) return std::nullopt;
    return static_cast<int>(std::min<long long>(ms, 0x7FFFFFFF));
  }
  // What a time-out means: the caller's deadline or the request's own limit.
  HttpError expired(const std::string& host) const {
    return http_error(deadline_ ? HttpStage::deadline : HttpStage::timeout, host);
  }
  // A failed call, where a time-out is the limit's.
  HttpError failed(HttpStage otherwise, const std::string& host, DWORD code) const {
    if (is_timeout(code) && deadline_) return http_error(HttpStage::deadline, host);
    return failure(otherwise, host, code);
  }

 private:
  std::optional<MonoTime> end_;
  bool deadline_ = false;
};

// Gives the next blocking call what is left of the limit.
std::expected<void, HttpError> arm(HINTERNET request, const Limit& limit, const std::string& host) {
  if (!limit.bounded()) return {};
  const auto left = limit.left();
  if (!left) return std::unexpected(limit.expired(host));
  DWORD response = static_cast<DWORD>(*left);
  if (!WinHttpSetTimeouts(request, *left, *left, *left, *left) ||
      !WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response, sizeof response))
    return std::unexpected(failure(HttpStage::request, host, GetLastError()));
  return {};
}

std::optional<std::wstring> header_text(HINTERNET request, DWORD which) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size, WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  text.resize(size / sizeof(wchar_t));
  return text;
}

// The status and, unless the body is chunked, its declared length.
std::expected<HttpHead, HttpError> read_head(HINTERNET request, const std::string& host) {
  HttpHead head;
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    return std::unexpected(failure(HttpStage::response, host, GetLastError()));
  head.status = static_cast<int>(status);
  if (header_text(request, WINHTTP_QUERY_TRANSFER_ENCODING)) return head;
  auto length = header_text(request, WINHTTP_QUERY_CONTENT_LENGTH);
  if (length && !length->empty() && length->size() <= 19 &&
      std::all_of(length->begin(), length->end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
    std::uint64_t n = 0;
    for (wchar_t c : *length) n = n * 10 + static_cast<std::uint64_t>(c - L'0');
    head.content_length = n;
  }
  return head;
}

std::expected<void, HttpError> check_anchor(HINTERNET request, const win32::TrustAnchor& anchor,
                                            const std::string& host) {
  PCCERT_CONTEXT cert = nullptr;
  DWORD size = sizeof cert;
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &cert, &size) || !cert)
    return std::unexpected(failure(HttpStage::tls, host, GetLastError()));
  std::unique_ptr<const CERT_CONTEXT, CertFree> owned(cert);
  // The policy matches the name without an IPv6 literal's brackets.
  std::string name = host;
  if (name.starts_with('[') && name.ends_with(']')) name = name.substr(1, name.size() - 2);
  if (!anchor.verify(cert, wide(name))) return std::unexpected(http_error(HttpStage::tls, host));
  return {};
}

// The end of the body as WinHTTP reports it. A connection that closes
// before the declared length has arrived is reported as a plain end (libcurl
// calls it a partial file): it is a broken answer, not a whole one. A status
// that has no body (204, 304) declares none that must arrive.
std::expected<void, HttpError> body_end(const HttpHead& head, std::uint64_t received, const std::string& host) {
  const bool bodiless = head.status == 204 || head.status == 304 || (head.status >= 100 && head.status < 200);
  if (bodiless || !head.content_length || received >= *head.content_length) return {};
  return std::unexpected(http_error(HttpStage::response, host));
}

}  // namespace

std::expected<void, HttpError> http_exchange(const Url& url, const HttpRequest& request,
                                             const HttpHandlers& handlers) {
  const std::string& host = url.host();
  const Limit limit(request);
  if (limit.bounded() && !limit.left()) return std::unexpected(limit.expired(host));

  std::optional<win32::TrustAnchor> anchor;
  if (!request.trust_anchor.empty()) {
    auto parsed = win32::TrustAnchor::from_pem(request.trust_anchor);
    if (!parsed) return std::unexpected(http_error(HttpStage::request, host));
    anchor = std::move(*parsed);
  }

  const auto unprepared = [&] { return std::unexpected(failure(HttpStage::request, host, GetLastError())); };
  Internet session(WinHttpOpen(L"morvane", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return unprepared();
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  if (!WinHttpSetOption(session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never)) return unprepared();
  Internet connection(
      WinHttpConnect(session.get(), wide(host).c_str(), static_cast<INTERNET_PORT>(url.port_or_default()), 0));
  if (!connection) return unprepared();
  Internet req(WinHttpOpenRequest(connection.get(), L"GET", wide(url.target()).c_str(), nullptr, WINHTTP_NO_REFERER,
                                  WINHTTP_DEFAULT_ACCEPT_TYPES,
                                  WINHTTP_FLAG_SECURE | WINHTTP_FLAG_ESCAPE_DISABLE |
                                      WINHTTP_FLAG_ESCAPE_DISABLE_QUERY));
  if (!req) return unprepared();
  // No kept connection either: one that a handshake verified under another
  // request's trust setting must not carry this one (wine pools connections
  // per host for the whole process, across sessions).
  DWORD disabled = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_KEEP_ALIVE;
  if (!WinHttpSetOption(req.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled)) return unprepared();
  if (anchor) {
    // The handshake's own check stays on for everything but the root, which
    // check_anchor then demands to be the anchor.
    DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    if (!WinHttpSetOption(req.get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags)) return unprepared();
  }
  for (const auto& [name, value] : request.headers) {
    const std::wstring line = wide(name + ": " + value);
    if (!WinHttpAddRequestHeaders(req.get(), line.c_str(), static_cast<DWORD>(line.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
      return unprepared();
  }

  // Sending connects and shakes hands; what fails there without a code of
  // its own failed to connect.
  if (auto armed = arm(req.get(), limit, host); !armed) return std::unexpected(armed.error());
  if (!WinHttpSendRequest(req.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
    return std::unexpected(limit.failed(HttpStage::connect, host, GetLastError()));
  if (anchor) {
    if (auto ok = check_anchor(req.get(), *anchor, host); !ok) return std::unexpected(ok.error());
  }
  if (auto armed = arm(req.get(), limit, host); !armed) return std::unexpected(armed.error());
  if (!WinHttpReceiveResponse(req.get(), nullptr))
    return std::unexpected(limit.failed(HttpStage::response, host, GetLastError()));
  auto head = read_head(req.get(), host);
  if (!head) return std::unexpected(head.error());
  if (handlers.on_head && !handlers.on_head(*head)) return std::unexpected(http_error(HttpStage::stopped, host));

  std::string buffer;
  std::uint64_t received = 0;
  while (true) {
    if (auto armed = arm(req.get(), limit, host); !armed) return std::unexpected(armed.error());
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(req.get(), &available))
      return std::unexpected(limit.failed(HttpStage::response, host, GetLastError()));
    if (available == 0) return body_end(*head, received, host);
    buffer.resize(std::min(available, kChunk));
    DWORD got = 0;
    if (!WinHttpReadData(req.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got))
      return std::unexpected(limit.failed(HttpStage::response, host, GetLastError()));
    if (got == 0) return body_end(*head, received, host);
    received += got;
    if (handlers.on_chunk && !handlers.on_chunk(std::string_view(buffer.data(), got)))
      return std::unexpected(http_error(HttpStage::stopped, host));
  }
}

}  // namespace morvane::platform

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
#include <memory>
#include <optional>

#include "platform/http.h"
#include "platform/win32/os_error.h"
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

HttpError transport(std::string message) { return HttpError{HttpError::Kind::transport, std::move(message)}; }

// "{what}: {the system's text} (os error N)", or "{what} (os error N)" where
// the system has no text (wine keeps none for WinHTTP's codes; Windows has
// them in winhttp.dll).
HttpError failure(const std::string& what, DWORD code) {
  const std::string number = " (os error " + std::to_string(code) + ")";
  auto message = win32::known_message(code, L"winhttp.dll");
  return transport(message ? what + ": " + *message + number : what + number);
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
    if (deadline_) return HttpError{HttpError::Kind::deadline, {}};
    return transport("Сервер " + host + " не ответил за отведённое время");
  }
  HttpError timed_out(const std::string& what, DWORD code) const {
    if (deadline_) return HttpError{HttpError::Kind::deadline, {}};
    return failure(what, code);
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
    return std::unexpected(failure("Не удалось подготовить запрос к " + host, GetLastError()));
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
    return std::unexpected(failure("Сервер " + host + " прислал ответ без кода", GetLastError()));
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
  const std::string what = "Сертификат сервера " + host + " не подтверждён";
  PCCERT_CONTEXT cert = nullptr;
  DWORD size = sizeof cert;
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &cert, &size) || !cert)
    return std::unexpected(failure(what, GetLastError()));
  std::unique_ptr<const CERT_CONTEXT, CertFree> owned(cert);
  // The policy matches the name without an IPv6 literal's brackets.
  std::string name = host;
  if (name.starts_with('[') && name.ends_with(']')) name = name.substr(1, name.size() - 2);
  if (auto ok = anchor.verify(cert, wide(name)); !ok) return std::unexpected(transport(what + ": " + ok.error()));
  return {};
}

}  // namespace

std::expected<void, HttpError> http_get(const Url& url, const HttpRequest& request, const HttpHandlers& handlers) {
  if (url.scheme() != "https") return std::unexpected(transport(kHttpsOnly));
  const std::string& host = url.host();
  const Limit limit(request);
  if (limit.bounded() && !limit.left()) return std::unexpected(limit.expired(host));

  std::optional<win32::TrustAnchor> anchor;
  if (!request.trust_anchor.empty()) {
    auto parsed = win32::TrustAnchor::from_pem(request.trust_anchor);
    if (!parsed) return std::unexpected(transport(parsed.error()));
    anchor = std::move(*parsed);
  }

  const std::string prepare = "Не удалось подготовить запрос к " + host;
  Internet session(WinHttpOpen(L"morvane", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return std::unexpected(failure("HTTP-клиент не запустился", GetLastError()));
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  if (!WinHttpSetOption(session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never))
    return std::unexpected(failure(prepare, GetLastError()));
  Internet connection(
      WinHttpConnect(session.get(), wide(host).c_str(), static_cast<INTERNET_PORT>(url.port_or_default()), 0));
  if (!connection) return std::unexpected(failure(prepare, GetLastError()));
  Internet req(WinHttpOpenRequest(connection.get(), L"GET", wide(url.target()).c_str(), nullptr, WINHTTP_NO_REFERER,
                                  WINHTTP_DEFAULT_ACCEPT_TYPES,
                                  WINHTTP_FLAG_SECURE | WINHTTP_FLAG_ESCAPE_DISABLE |
                                      WINHTTP_FLAG_ESCAPE_DISABLE_QUERY));
  if (!req) return std::unexpected(failure(prepare, GetLastError()));
  // No kept connection either: one that a handshake verified under another
  // request's trust setting must not carry this one (wine pools connections
  // per host for the whole process, across sessions).
  DWORD disabled = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_KEEP_ALIVE;
  if (!WinHttpSetOption(req.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled))
    return std::unexpected(failure(prepare, GetLastError()));
  if (anchor) {
    // The handshake's own check stays on for everything but the root, which
    // check_anchor then demands to be the anchor.
    DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    if (!WinHttpSetOption(req.get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags))
      return std::unexpected(failure(prepare, GetLastError()));
  }
  for (const auto& [name, value] : request.headers) {
    const std::wstring line = wide(name + ": " + value);
    if (!WinHttpAddRequestHeaders(req.get(), line.c_str(), static_cast<DWORD>(line.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
      return std::unexpected(failure(prepare, GetLastError()));
  }

  if (auto armed = arm(req.get(), limit, host); !armed) return std::unexpected(armed.error());
  if (!WinHttpSendRequest(req.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
    const DWORD code = GetLastError();
    if (is_timeout(code)) return std::unexpected(limit.timed_out("Не удалось соединиться с сервером " + host, code));
    return std::unexpected(failure("Не удалось соединиться с сервером " + host, code));
  }
  if (anchor) {
    if (auto ok = check_anchor(req.get(), *anchor, host); !ok) return std::unexpected(ok.error());
  }
  if (auto armed = arm(req.get(), limit, host); !armed) return std::unexpected(armed.error());
  if (!WinHttpReceiveResponse(req.get(), nullptr)) {
    const DWORD code = GetLastError();
    const std::string what = "Сервер " + host + " не прислал ответ";
    return std::unexpected(is_timeout(code) ? limit.timed_out(what, code) : failure(what, code));
  }
  auto head = read_head(req.get(), host);
  if (!head) return std::unexpected(head.error());
  if (handlers.on_head && !handlers.on_head(*head)) return std::unexpected(HttpError{HttpError::Kind::stopped, {}});

  std::string buffer;
  const std::string broken = "Ответ сервера " + host + " оборвался";
  while (true) {
    if (auto armed = arm(req.get(), limit, host); !armed) return std::unexpected(armed.error());
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(req.get(), &available)) {
      const DWORD code = GetLastError();
      return std::unexpected(is_timeout(code) ? limit.timed_out(broken, code) : failure(broken, code));
    }
    if (available == 0) return {};
    buffer.resize(std::min(available, kChunk));
    DWORD got = 0;
    if (!WinHttpReadData(req.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got)) {
      const DWORD code = GetLastError();
      return std::unexpected(is_timeout(code) ? limit.timed_out(broken, code) : failure(broken, code));
    }
    if (got == 0) return {};
    if (handlers.on_chunk && !handlers.on_chunk(std::string_view(buffer.data(), got)))
      return std::unexpected(HttpError{HttpError::Kind::stopped, {}});
  }
}

}  // namespace morvane::platform

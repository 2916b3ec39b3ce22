// The part of http_get that is the same for every backend: what is refused
// before a request goes out, the status and size limits applied to what the
// client delivers, and the program's words for each stage.
#include "platform/http.h"

#include "platform/http_backend.h"

namespace morvane::platform {

namespace {

std::string stage_text(HttpStage stage, const std::string& host) {
  switch (stage) {
    case HttpStage::request: return "Не удалось подготовить запрос к " + host;
    case HttpStage::address: return "Сервер " + host + " не найден";
    case HttpStage::connect: return "Не удалось соединиться с сервером " + host;
    case HttpStage::tls: return "Защищённое соединение с сервером " + host + " не установлено";
    case HttpStage::response: return "Ответ сервера " + host + " оборвался";
    case HttpStage::timeout: return "Сервер " + host + " не передал ответ за отведённое время";
    case HttpStage::deadline: return "Сервер " + host + " не ответил вовремя";
    case HttpStage::size: return "Ответ сервера " + host + " длиннее допустимого";
    case HttpStage::status: return "Сервер " + host + " ответил кодом";
    case HttpStage::stopped: return "Запрос к серверу " + host + " прерван";
  }
  return "Запрос к серверу " + host + " не выполнен";
}

}  // namespace

HttpError http_error(HttpStage stage, const std::string& host, std::string library) {
  return HttpError{stage, stage_text(stage, host), std::move(library), 0};
}

std::expected<void, HttpError> http_get(const Url& url, const HttpRequest& request, const HttpHandlers& handlers) {
  const std::string& host = url.host();
  if (url.scheme() != "https") {
    HttpError refused = http_error(HttpStage::request, host);
    refused.detail = kHttpsOnly;
    return std::unexpected(refused);
  }
  if (request.deadline && *request.deadline <= mono_now())
    return std::unexpected(http_error(HttpStage::deadline, host));

  // A limit's refusal stops the client through its handler; the refusal,
  // not the stop, is then the answer.
  std::optional<HttpError> refusal;
  std::uint64_t received = 0;
  HttpHandlers limited;
  limited.on_head = [&](const HttpHead& head) {
    if (request.success_only && (head.status < 200 || head.status > 299)) {
      refusal = http_error(HttpStage::status, host);
      refusal->detail += " " + std::to_string(head.status);
      refusal->status = head.status;
      return false;
    }
    if (request.body_limit && head.content_length && *head.content_length > *request.body_limit) {
      refusal = http_error(HttpStage::size, host);
      return false;
    }
    return !handlers.on_head || handlers.on_head(head);
  };
  limited.on_chunk = [&](std::string_view chunk) {
    if (request.body_limit && chunk.size() > *request.body_limit - received) {
      refusal = http_error(HttpStage::size, host);
      return false;
    }
    received += chunk.size();
    return !handlers.on_chunk || handlers.on_chunk(chunk);
  };
  auto done = http_exchange(url, request, limited);
  if (refusal) return std::unexpected(std::move(*refusal));
  return done;
}

}  // namespace morvane::platform

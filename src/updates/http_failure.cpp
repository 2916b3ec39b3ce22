/*
 * Turns a failed HTTP request into the sentence the user reads, chosen by the stage at which it
 * failed. The check and the download each word a few stages themselves and leave the others to
 * http_stage_text, which names the server. The check's texts get their prefix here, while
 * download_update puts its own prefix before the download's.
 */
#include "updates/http_failure.h"

#include "updates/http_reason.h"
#include "updates/updater_config.h"

namespace morvane {

namespace {

// The updater component's text for an answer that is not a release (a
// status outside 200 to 299 included).
constexpr const char* kNoReleaseJson = "Could not fetch a valid release JSON from the remote";
constexpr const char* kTooSlow = "Сервер обновлений не ответил вовремя";

}  // namespace

std::string http_stage_text(const platform::HttpError& error) {
  using platform::HttpStage;
  const std::string& host = error.host;
  switch (error.stage) {
    case HttpStage::request: return "Не удалось подготовить запрос к " + host;
    case HttpStage::address: return "Сервер " + host + " не найден";
    case HttpStage::connect: return "Не удалось соединиться с сервером " + host;
    case HttpStage::tls: return "Защищённое соединение с сервером " + host + " не установлено";
    case HttpStage::response: return "Ответ сервера " + host + " оборвался";
    case HttpStage::timeout: return "Сервер " + host + " не передал ответ за отведённое время";
    case HttpStage::deadline: return "Сервер " + host + " не ответил вовремя";
    case HttpStage::size: return "Ответ сервера " + host + " длиннее допустимого";
    case HttpStage::status: return "Сервер " + host + " ответил кодом " + std::to_string(error.status);
    case HttpStage::stopped: return "Запрос к серверу " + host + " прерван";
  }
  // Reached only for a stage value that no case names. The switch has no default, so a compiler
  // can warn when a new stage is left out.
  return "Запрос к серверу " + host + " не выполнен";
}

std::string check_failure_text(const platform::HttpError& error, std::uint64_t manifest_limit) {
  using platform::HttpStage;
  switch (error.stage) {
    // This text stands alone, without kCheckPrefix, unlike the others in this switch.
    case HttpStage::deadline: return kTooSlow;
    // The status code is not shown: a 404 and a 500 read the same here, whereas
    // download_failure_text names the code.
    case HttpStage::status: return std::string(kCheckPrefix) + kNoReleaseJson;
    case HttpStage::size:
      return std::string(kCheckPrefix) + "the release JSON is larger than " + std::to_string(manifest_limit) +
             " bytes";
    default: return kCheckPrefix + http_stage_text(error);
  }
}

std::string download_failure_text(const platform::HttpError& error) {
  using platform::HttpStage;
  switch (error.stage) {
    case HttpStage::status: return "Сервер вернул ошибку " + status_with_reason(error.status);
    case HttpStage::size: return kUpdateTooLarge;
    default: return http_stage_text(error);
  }
}

}  // namespace morvane

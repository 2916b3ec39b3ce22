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

std::string check_failure_text(const platform::HttpError& error, std::uint64_t manifest_limit) {
  using platform::HttpStage;
  switch (error.stage) {
    case HttpStage::deadline: return kTooSlow;
    case HttpStage::status: return std::string(kCheckPrefix) + kNoReleaseJson;
    case HttpStage::size:
      return std::string(kCheckPrefix) + "the release JSON is larger than " + std::to_string(manifest_limit) +
             " bytes";
    default: return kCheckPrefix + error.detail;
  }
}

std::string download_failure_text(const platform::HttpError& error) {
  using platform::HttpStage;
  switch (error.stage) {
    case HttpStage::status: return "Сервер вернул ошибку " + status_with_reason(error.status);
    case HttpStage::size: return kUpdateTooLarge;
    default: return error.detail;
  }
}

}  // namespace morvane

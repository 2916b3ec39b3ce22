// What the user reads when a request to the vendor service fails: the update
// check's and the download's own texts where a stage has one, otherwise the
// words of the stage and the server, the same whichever HTTP client the
// platform uses, after the check's prefix.
#pragma once

#include <cstdint>
#include <string>

#include "platform/http.h"

namespace morvane {

// Before every failure inside the updater component's check.
inline constexpr const char* kCheckPrefix = "Не удалось проверить обновление: ";

// The words of the stage at which a request failed, naming its server
// ("Не удалось соединиться с сервером mrvn.test").
std::string http_stage_text(const platform::HttpError& error);

// The whole error of a check whose request failed; `manifest_limit` is the
// body_limit it asked for.
std::string check_failure_text(const platform::HttpError& error, std::uint64_t manifest_limit);

// The text after the download's prefix.
std::string download_failure_text(const platform::HttpError& error);

}  // namespace morvane

// What the user reads when a request to the vendor service fails: the update
// check's and the download's own texts where a stage has one, otherwise the
// HTTP client's detail (the program's words for the stage and the server,
// the same on every backend) after the check's prefix.
#pragma once

#include <cstdint>
#include <string>

#include "platform/http.h"

namespace morvane {

// Before every failure inside the updater component's check.
inline constexpr const char* kCheckPrefix = "Не удалось проверить обновление: ";

// The whole error of a check whose request failed; `manifest_limit` is the
// body_limit it asked for.
std::string check_failure_text(const platform::HttpError& error, std::uint64_t manifest_limit);

// The text after the download's prefix.
std::string download_failure_text(const platform::HttpError& error);

}  // namespace morvane

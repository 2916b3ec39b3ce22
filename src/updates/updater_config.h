// What the updater is built with: the endpoint, the key and the one download
// host fixed by the build, the CA to trust, the size limits and the times.
// The program uses built_in_updater_config(); tests pass their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace morvane {

struct UpdaterConfig {
  // HTTPS URL template with {{current_version}}, {{target}}, {{arch}}.
  std::string endpoint;
  // Base64 of a two-line minisign public-key file.
  std::string public_key;
  // The only host a file is downloaded from (lower case).
  std::string update_host;
  // PEM text of a CA to trust in place of the system's roots ("" = system).
  std::string trust_anchor;
  std::string current_version = "2.1.2";

  std::uint64_t size_limit = 262'144'000;     // UPDATE_SIZE_LIMIT
  std::uint64_t manifest_limit = 1'048'576;   // the release JSON
  std::chrono::milliseconds check_deadline{10'000};
  std::chrono::milliseconds check_timeout{20'000};
  std::chrono::milliseconds download_timeout{600'000};  // UPDATE_DOWNLOAD_TIMEOUT
  std::chrono::milliseconds check_interval{1'800'000};
  std::chrono::milliseconds install_queue_wait{60'000};  // INSTALL_QUEUE_WAIT
  std::chrono::milliseconds install_queue_poll{200};     // INSTALL_QUEUE_POLL
};

// The build's settings with the times and limits above.
UpdaterConfig built_in_updater_config();

// Shown when a file is above size_limit, whether found downloading or installing.
inline constexpr const char* kUpdateTooLarge = "Файл обновления превышает допустимые 250 МБ";

}  // namespace morvane

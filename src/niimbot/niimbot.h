// The NIIMBOT Bluetooth LE printer as the rest of the program uses it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "label/label_image.h"

namespace morvane {

// One print job, not yet run; block_on_niimbot_job runs it.
class NiimbotJob {
 public:
  explicit NiimbotJob(std::function<std::expected<void, std::string>()> body) : body_(std::move(body)) {}
  std::expected<void, std::string> run() { return body_(); }

 private:
  std::function<std::expected<void, std::string>()> body_;
};

// Prints one label on the printer at `address` (as stored in the settings; the
// job trims it itself), reusing the cached connection. Jobs run one at a time,
// in the order they ask for the connection. Errors come back unchanged.
NiimbotJob niimbot_print_job(std::string address, LabelImage image, std::uint8_t density);

// Runs the job to completion on the calling thread (which must not be one of
// the NIIMBOT runtime's own) and answers its result; the connection's
// background tasks go on without it.
std::expected<void, std::string> block_on_niimbot_job(NiimbotJob job);

// block_on_niimbot_job(niimbot_print_job(...)).
std::expected<void, std::string> niimbot_print_blocking(std::string_view address,
                                                        const LabelImage& image,
                                                        std::uint8_t density);

// Disconnects the cached connection, after any job that holds or awaits it
// (shutdown; tests).
void niimbot_close_cached_connection();
// Jobs holding or waiting for the cached connection right now.
std::uint64_t niimbot_connection_queue();

struct NiimbotDevice {
  std::string name;
  std::string address;  // "AA:BB:CC:DD:EE:FF"
};

// Scans 6 s for printers nearby (the find_niimbot command's work).
std::expected<std::vector<NiimbotDevice>, std::string> scan_niimbot_printers();
// The find_niimbot command: scan_niimbot_printers.
std::expected<std::vector<NiimbotDevice>, std::string> find_niimbot();

}  // namespace morvane

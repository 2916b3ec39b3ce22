// Every waiting time of the NIIMBOT client in one record. The defaults are the
// protocol's real values; tests scale them down for the whole process.
#pragma once

#include <chrono>

namespace morvane {

struct NiimbotTimings {
  using ms = std::chrono::milliseconds;
  ms reply_timeout{2000};      // one command's reply
  ms reply_poll{100};          // longest sleep between looks at the reply list
  ms write_pause{10};          // after each piece of a long write, after each row batch
  ms scan_deadline{10000};     // looking for the printer before connecting
  ms scan_poll{300};           // between two device listings of that scan
  ms connect_timeout{20000};   // the connect itself
  ms connect_packet_pause{50}; // after the raw connect packet
  ms retry_pause{500};         // before a job's second attempt
  ms status_deadline{25000};   // end-of-print polling after the end-page reply
  ms status_poll{100};         // between two print-status requests
  ms idle_disconnect{60000};   // cached connection kept after a successful job
  ms discovery_scan{6000};     // the device search
};

NiimbotTimings niimbot_timings();
void set_niimbot_timings(const NiimbotTimings& t);

}  // namespace morvane

// The inside of a simulated NIIMBOT printer: it reassembles the frames the
// central writes, answers each command that expects a reply, rebuilds the
// label from the row packets and writes finished labels to ble/printed/.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/sim/ble_sim.h"

namespace morvane::platform::sim {

class SimNiimbotPrinter {
 public:
  // The fault counters start from the device record and run down from here.
  explicit SimNiimbotPrinter(const SimDevice& device);

  struct Effects {
    std::vector<std::vector<std::uint8_t>> replies;  // whole frames, in order
    bool link_lost = false;                          // the printer drops the link now
  };
  // Takes bytes written to the printer's characteristic.
  Effects receive(std::span<const std::uint8_t> bytes);
  // A new connection: nothing half-received or half-printed survives.
  void reset_connection();

  int labels() const { return labels_; }

 private:
  struct Page {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
  };

  void handle_frame(std::uint8_t cmd, std::span<const std::uint8_t> data, Effects& out);
  // Answers `request` with a frame of `cmd`.
  void reply(std::uint8_t request, std::uint8_t cmd, std::vector<std::uint8_t> data, Effects& out);
  void set_dimension(std::span<const std::uint8_t> data);
  void empty_rows(std::span<const std::uint8_t> data);
  void bitmap_rows(std::span<const std::uint8_t> data);
  void write_label();
  void note(std::string error) { errors_.push_back(std::move(error)); }

  std::string address_;
  std::string name_;
  std::map<std::uint8_t, int> ignore_;
  std::map<std::uint8_t, int> bad_tail_;
  std::map<std::uint8_t, int> link_loss_;
  int unfinished_polls_ = 0;

  std::vector<std::uint8_t> inbox_;       // bytes not yet forming a frame
  std::vector<std::uint8_t> transcript_;  // bytes received for the current label
  Page page_;
  bool page_open_ = false;
  bool page_done_ = false;
  int polls_left_ = 0;
  int density_ = 0;
  int label_type_ = 0;
  std::vector<std::string> errors_;
  int labels_ = 0;
};

// Writes one label's files; answers the base path.
std::string write_printed_label(const std::string& address, std::uint32_t width,
                                std::uint32_t height, const std::vector<std::uint8_t>& pixels,
                                const std::vector<std::uint8_t>& transcript,
                                const nlohmann::json& meta);

}  // namespace morvane::platform::sim

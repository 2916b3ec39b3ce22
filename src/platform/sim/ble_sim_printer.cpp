// Simulation (platform/sim) of a NIIMBOT printer behind platform/ble.h:
// the packet protocol in memory, no OS facility.
// The simulated printer: its GATT table, the packet protocol and what it printed.
#include "platform/sim/ble_sim_printer.h"

#include <algorithm>
#include <bit>

namespace morvane::platform::sim {

namespace {

// Lays out 55 55, command, data length, data, checksum, AA AA. The checksum is the XOR of command,
// length and data, so command C2 with data 01 gives 55 55 C2 01 01 C2 AA AA. The length is a
// single byte, so data must stay within 255 bytes. A bad tail spoils the last byte only; the
// checksum stays right.
std::vector<std::uint8_t> frame_of(std::uint8_t cmd, const std::vector<std::uint8_t>& data,
                                   bool bad_tail) {
  std::vector<std::uint8_t> f{0x55, 0x55, cmd, static_cast<std::uint8_t>(data.size())};
  std::uint8_t sum = cmd ^ static_cast<std::uint8_t>(data.size());
  for (auto b : data) {
    f.push_back(b);
    sum ^= b;
  }
  f.push_back(sum);
  f.push_back(0xAA);
  f.push_back(bad_tail ? 0x00 : 0xAA);
  return f;
}

// Counts down a per-command fault; true while it still applies.
bool take(std::map<std::uint8_t, int>& counts, std::uint8_t cmd) {
  auto it = counts.find(cmd);
  if (it == counts.end() || it->second <= 0) return false;
  --it->second;
  return true;
}

// High byte first: 01 40 reads as 320. The caller must have checked that at + 1 is inside the
// data.
std::uint32_t be16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at] << 8 | d[at + 1]);
}

}  // namespace

SimNiimbotPrinter::SimNiimbotPrinter(const SimDevice& device)
    : address_(device.address),
      name_(device.name.value_or("")),
      ignore_(device.ignore),
      bad_tail_(device.bad_tail),
      link_loss_(device.link_loss),
      unfinished_polls_(device.unfinished_polls) {}

// Density, label type, the label count and the fault counters carry over, so a fault used up
// before a reconnect stays used up.
void SimNiimbotPrinter::reset_connection() {
  inbox_.clear();
  transcript_.clear();
  page_ = {};
  page_open_ = page_done_ = false;
  polls_left_ = 0;
  errors_.clear();
}

SimNiimbotPrinter::Effects SimNiimbotPrinter::receive(std::span<const std::uint8_t> bytes) {
  Effects out;
  // The whole write is recorded before it is parsed, so noise and rejected frames show up in the
  // transcript too.
  transcript_.insert(transcript_.end(), bytes.begin(), bytes.end());
  inbox_.insert(inbox_.end(), bytes.begin(), bytes.end());
  while (!out.link_lost) {
    auto start = std::adjacent_find(inbox_.begin(), inbox_.end(), [](auto a, auto b) {
      return a == 0x55 && b == 0x55;
    });
    // The connect packet's leading 03 and any noise before a frame are skipped.
    inbox_.erase(inbox_.begin(), start);
    // Seven bytes is a frame without data, and having them makes the length byte readable. An
    // incomplete frame waits in inbox_ for the next call.
    if (inbox_.size() < 7) break;
    const std::size_t len = inbox_[3] + 7u;
    if (inbox_.size() < len) break;
    std::uint8_t sum = 0;
    for (std::size_t i = 2; i < len - 3; ++i) sum ^= inbox_[i];
    const bool tail_ok = inbox_[len - 2] == 0xAA && inbox_[len - 1] == 0xAA;
    if (!tail_ok || sum != inbox_[len - 3]) {
      note(tail_ok ? "frame with a wrong checksum" : "frame with a broken tail");
      // Dropping one byte rather than the whole length lets the search find a good frame that
      // begins inside the rejected bytes.
      inbox_.erase(inbox_.begin());
      continue;
    }
    const std::uint8_t cmd = inbox_[2];
    std::vector<std::uint8_t> data(inbox_.begin() + 4, inbox_.begin() + static_cast<long>(len) - 3);
    inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<long>(len));
    // The count is how many frames of this command pass first: with 2, the third one drops the
    // link unhandled. The entry is then erased, so the loss happens once. Replies already gathered
    // in this call are still returned.
    if (auto it = link_loss_.find(cmd); it != link_loss_.end()) {
      if (it->second <= 0) {
        link_loss_.erase(it);
        out.link_lost = true;
        break;
      }
      --it->second;
    }
    if (take(ignore_, cmd)) continue;  // as if it never arrived
    handle_frame(cmd, data, out);
  }
  return out;
}

// The bad-tail fault is looked up by the request's command, not by that of the answer.
void SimNiimbotPrinter::reply(std::uint8_t request, std::uint8_t cmd, std::vector<std::uint8_t> data,
                              Effects& out) {
  const bool bad = take(bad_tail_, request);
  out.replies.push_back(frame_of(cmd, data, bad));
}

void SimNiimbotPrinter::handle_frame(std::uint8_t cmd, std::span<const std::uint8_t> data,
                                     Effects& out) {
  const std::uint8_t first = data.empty() ? 0 : data[0];
  switch (cmd) {
    case 0xC1: return reply(cmd, 0xC2, {0x01}, out);
    case 0xA5: return reply(cmd, 0xB5, {0x00, 0x01, 0x00, 0x00}, out);
    // The answer's command depends on the item asked for: item 08 is answered with 48.
    case 0x40: return reply(cmd, static_cast<std::uint8_t>(0x40 + first), {first, 0x01}, out);
    case 0xDC: return reply(cmd, 0xD9, {0x00, 0x00, 0x00, 0x64}, out);
    case 0x21:
      density_ = first;
      if (first < 1 || first > 5) note("density out of range");
      return reply(cmd, 0x31, {0x01}, out);
    case 0x23:
      label_type_ = first;
      return reply(cmd, 0x33, {0x01}, out);
    case 0x01:
      page_ = {};
      page_open_ = page_done_ = false;
      return reply(cmd, 0x02, {0x01}, out);
    case 0x03:
      page_open_ = true;
      return reply(cmd, 0x04, {0x01}, out);
    case 0x13:
      set_dimension(data);
      return reply(cmd, 0x14, {0x01}, out);
    // Row packets get no answer, only notes when something is off.
    case 0x84: return empty_rows(data);
    case 0x85: return bitmap_rows(data);
    case 0xE3:
      // A page counts as done only if 03 opened it; an E3 without an open page leaves nothing to
      // print.
      page_done_ = page_open_;
      page_open_ = false;
      polls_left_ = unfinished_polls_;
      return reply(cmd, 0xE4, {0x01}, out);
    case 0xA3:
      // With unfinished_polls_ at 2, the first two polls after E3 report zeros and the third
      // reports the finished page. Without a finished page the answer stays at zeros.
      if (polls_left_ > 0 || !page_done_) {
        if (polls_left_ > 0) --polls_left_;
        return reply(cmd, 0xB3, {0x00, 0x00, 0x00, 0x00}, out);
      }
      return reply(cmd, 0xB3, {0x00, 0x01, 0x64, 0x64}, out);
    case 0xF3:
      if (page_done_) write_label();
      // Cleared so that a repeated F3 is answered but does not write the label again.
      page_done_ = false;
      return reply(cmd, 0xF4, {0x01}, out);
    default: note("unknown command " + std::to_string(cmd));
  }
}

void SimNiimbotPrinter::set_dimension(std::span<const std::uint8_t> data) {
  if (data.size() != 6) return note("dimension packet of " + std::to_string(data.size()) + " bytes");
  page_.height = be16(data, 0);
  page_.width = be16(data, 2);
  // Starts the page all zero, so rows that are never sent stay blank; rows painted earlier are
  // lost.
  page_.pixels.assign(std::size_t{page_.width} * page_.height, 0);
}

// Only checks the packet; the rows are already zero from set_dimension unless a bitmap packet
// painted them.
void SimNiimbotPrinter::empty_rows(std::span<const std::uint8_t> data) {
  if (data.size() != 3) return note("empty-rows packet of " + std::to_string(data.size()) + " bytes");
  if (be16(data, 0) + data[2] > page_.height) note("empty rows beyond the label");
  if (data[2] < 1 || data[2] > 200) note("run length out of range");
}

void SimNiimbotPrinter::bitmap_rows(std::span<const std::uint8_t> data) {
  // Rows are padded to whole bytes: a width of 100 takes 13. The size check below relies on this
  // to keep every bits[x / 8] in range.
  const std::size_t row_bytes = (page_.width + 7) / 8;
  if (data.size() != 6 + row_bytes)
    return note("bitmap packet of " + std::to_string(data.size()) + " bytes");
  const std::uint32_t row = be16(data, 0);
  const std::uint32_t run = data[5];
  const auto bits = data.subspan(6);
  int black = 0;
  for (auto b : bits) black += std::popcount(b);
  if (data[2] != 0) note("bitmap packet byte 2 not zero");
  // The dot count comes low byte first, unlike the row number: 2C 01 means 300. A mismatch is
  // noted, yet the row is still painted.
  if (black != (data[3] | data[4] << 8)) note("black-dot count differs at row " + std::to_string(row));
  if (run < 1 || run > 200) note("run length out of range");
  // Must return before painting, as the loop below would write past the end of pixels.
  if (row + run > page_.height) return note("bitmap rows beyond the label");
  // The same bits fill each row of the run. The highest bit is the leftmost dot: x = 10 reads byte
  // 1, bit 5.
  for (std::uint32_t y = row; y < row + run; ++y)
    for (std::uint32_t x = 0; x < page_.width; ++x)
      page_.pixels[std::size_t{y} * page_.width + x] = (bits[x / 8] >> (7 - x % 8)) & 1;
}

void SimNiimbotPrinter::write_label() {
  nlohmann::json meta = {{"address", address_}, {"name", name_},     {"width", page_.width},
                         {"height", page_.height}, {"density", density_}, {"label_type", label_type_},
                         {"errors", errors_}};
  write_printed_label(address_, page_.width, page_.height, page_.pixels, transcript_, meta);
  ++labels_;
  // Transcript and errors are emptied only after the files are written, so the next label starts
  // with its own.
  transcript_.clear();
  errors_.clear();
}

}  // namespace morvane::platform::sim

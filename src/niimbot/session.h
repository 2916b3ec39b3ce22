// One open connection to a NIIMBOT printer and the reply list it shares with
// its notification reader.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "niimbot/frame.h"
#include "platform/ble.h"

namespace morvane {

struct NiimbotReply {
  std::uint8_t cmd = 0;
  Bytes data;
};

// Replies in arrival order. The lock is held only for one append, one search
// with removal, or one clear: never across a wait or a write.
class NiimbotReplyList {
 public:
  void append(NiimbotReply r);
  // Removes and answers the oldest reply with this code.
  std::optional<Bytes> take(std::uint8_t cmd);
  void clear();
  std::size_t size();

 private:
  std::mutex m_;
  std::deque<NiimbotReply> replies_;
};

// Raising it wakes every task waiting at that moment and stores nothing else;
// waiters therefore look at the list again after at most a short timeout.
class NiimbotReplyNotifier {
 public:
  using Generation = std::uint64_t;
  Generation generation();
  void raise();
  // Returns when raised after `seen` was read, or after `timeout`.
  void wait(Generation seen, std::chrono::nanoseconds timeout);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  Generation generation_ = 0;
};

struct NiimbotSession {
  std::string address;  // as the job passed it, not normalised
  std::shared_ptr<platform::BlePeripheral> peripheral;
  platform::BleCharacteristic characteristic;
  std::shared_ptr<NiimbotReplyList> replies = std::make_shared<NiimbotReplyList>();
  std::shared_ptr<NiimbotReplyNotifier> reply_notifier = std::make_shared<NiimbotReplyNotifier>();
};

}  // namespace morvane

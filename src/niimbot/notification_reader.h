// Turning the printer's value notifications back into reply frames.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "niimbot/session.h"
#include "platform/ble.h"

namespace morvane {

// The reader's byte buffer: frames may be split over notifications at any
// byte, several may share one, and noise may stand between them.
class NiimbotReassembler {
 public:
  // Appends the bytes and answers every complete frame whose tail is AA AA,
  // in order. The checksum is not looked at.
  std::vector<NiimbotReply> feed(std::span<const std::uint8_t> bytes);
  const Bytes& pending() const { return buffer_; }

 private:
  Bytes buffer_;
};

// The body of the per-connection background task: appends each reply to the
// list and raises the notifier; ends when the stream ends (disconnect, link
// loss), dropping its share of the list and the notifier.
void niimbot_notification_reader(std::shared_ptr<platform::BleNotificationStream> stream,
                                 std::shared_ptr<NiimbotReplyList> replies,
                                 std::shared_ptr<NiimbotReplyNotifier> notifier);

}  // namespace morvane

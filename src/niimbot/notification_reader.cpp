/*
 * Rebuilds reply frames from a stream of notifications and hands them to whoever waits for a
 * reply. Bytes gather in a buffer that outlives each notification, and complete frames are cut
 * from its front. The reader loop then stores each one and signals it.
 */
#include "niimbot/notification_reader.h"

#include <algorithm>

namespace morvane {

namespace {

constexpr std::uint8_t kHead = 0x55;
constexpr std::uint8_t kTail = 0xAA;

}  // namespace

std::vector<NiimbotReply> NiimbotReassembler::feed(std::span<const std::uint8_t> bytes) {
  std::vector<NiimbotReply> out;
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  for (;;) {
    auto head = std::adjacent_find(buffer_.begin(), buffer_.end(),
                                   [](auto a, auto b) { return a == kHead && b == kHead; });
    if (head == buffer_.end()) {
      // A lone 55 at the end may be the first half of the next frame's head.
      const bool keep_last = !buffer_.empty() && buffer_.back() == kHead;
      buffer_.erase(buffer_.begin(), keep_last ? buffer_.end() - 1 : buffer_.end());
      return out;
    }
    buffer_.erase(buffer_.begin(), head);
    // Seven bytes are the smallest frame, and having them guarantees that the length byte at index
    // 3 can be read.
    if (buffer_.size() < kFrameOverhead) return out;
    const std::size_t len = buffer_[3] + kFrameOverhead;
    if (buffer_.size() < len) return out;
    if (buffer_[len - 2] != kTail || buffer_[len - 1] != kTail) {
      // Not a frame after all; a real one may begin inside the bytes it claimed.
      buffer_.erase(buffer_.begin());
      continue;
    }
    const auto first = buffer_.begin();
    // With one data byte len is 8, so the range runs from index 4 up to 5, leaving out the
    // checksum and tail.
    out.push_back({buffer_[2], Bytes(first + 4, first + static_cast<long>(len) - 3)});
    buffer_.erase(first, first + static_cast<long>(len));
  }
}

void niimbot_notification_reader(std::shared_ptr<platform::BleNotificationStream> stream,
                                 std::shared_ptr<NiimbotReplyList> replies,
                                 std::shared_ptr<NiimbotReplyNotifier> notifier) {
  NiimbotReassembler reassembler;
  while (auto item = stream->next()) {
    for (auto& r : reassembler.feed(item->value)) {
      // Stored before the signal, so a woken waiter finds the reply in the list.
      replies->append(std::move(r));
      notifier->raise();
    }
  }
}

}  // namespace morvane

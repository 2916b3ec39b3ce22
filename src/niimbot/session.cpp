/*
 * Stores printer replies and wakes those who wait for them. A waiter reads the generation,
 * searches the list, then waits with that generation, so a raise in between ends the wait at once.
 * The reply must be appended before the raise.
 */
#include "niimbot/session.h"

#include <algorithm>

namespace morvane {

void NiimbotReplyList::append(NiimbotReply r) {
  std::lock_guard lock(m_);
  replies_.push_back(std::move(r));
}

std::optional<Bytes> NiimbotReplyList::take(std::uint8_t cmd) {
  std::lock_guard lock(m_);
  auto it = std::find_if(replies_.begin(), replies_.end(), [&](const auto& r) { return r.cmd == cmd; });
  if (it == replies_.end()) return std::nullopt;
  // Moved out first, since the erase destroys the element; replies with other codes keep their
  // order.
  Bytes data = std::move(it->data);
  replies_.erase(it);
  return data;
}

void NiimbotReplyList::clear() {
  std::lock_guard lock(m_);
  replies_.clear();
}

std::size_t NiimbotReplyList::size() {
  std::lock_guard lock(m_);
  return replies_.size();
}

NiimbotReplyNotifier::Generation NiimbotReplyNotifier::generation() {
  std::lock_guard lock(m_);
  return generation_;
}

void NiimbotReplyNotifier::raise() {
  {
    std::lock_guard lock(m_);
    ++generation_;
  }
  cv_.notify_all();
}

void NiimbotReplyNotifier::wait(Generation seen, std::chrono::nanoseconds timeout) {
  std::unique_lock lock(m_);
  cv_.wait_for(lock, timeout, [&] { return generation_ != seen; });
}

}  // namespace morvane

/*
 * Fans events out to the open streams under one mutex, which guards the subscriptions, the client
 * list and each client's fields. emit() formats an event once and appends it to the clients'
 * queues; the thread serving a client empties its queue through next(), asleep on that client's
 * own condition variable. A client taken off the list has its closed flag set, which makes next()
 * answer none, while the shared pointer keeps it alive for that thread.
 */
#include "bridge/event_streams.h"

#include <algorithm>

namespace morvane::bridge {

std::uint64_t EventStreams::listen(std::string event) {
  std::lock_guard lock(mutex_);
  std::uint64_t id = next_id_++;
  // Ids only grow, so the map's first entry is the oldest. The empty check ends the loop when the
  // limit is 0.
  while (!subscriptions_.empty() && subscriptions_.size() >= subscription_limit_)
    subscriptions_.erase(subscriptions_.begin());
  subscriptions_.emplace(id, std::move(event));
  return id;
}

void EventStreams::unlisten(std::string_view event, std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto it = subscriptions_.find(id);
  if (it != subscriptions_.end() && it->second == event) subscriptions_.erase(it);
}

void EventStreams::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  std::lock_guard lock(mutex_);
  bool listened = std::any_of(subscriptions_.begin(), subscriptions_.end(),
                              [&](const auto& s) { return s.second == event; });
  if (!listened || clients_.empty()) return;
  // Invalid UTF-8 in the payload is replaced, where a strict dump would throw.
  std::string text = "event: " + std::string(event) + "\ndata: " +
                     payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n\n";
  std::erase_if(clients_, [&](const std::shared_ptr<Client>& c) {
    // A queue may fill the limit exactly: with a limit of 100, 90 queued bytes take 10 more, but
    // 11 drop the client.
    if (c->queued.size() + text.size() > queue_limit_) {
      c->closed = true;
      c->queued.clear();
      c->wake.notify_all();
      ++dropped_;
      return true;
    }
    c->queued += text;
    c->wake.notify_all();
    return false;
  });
}

std::shared_ptr<EventStreams::Client> EventStreams::open() {
  auto c = std::make_shared<Client>();
  c->queued = ": open\n\n";
  std::lock_guard lock(mutex_);
  clients_.push_back(c);
  return c;
}

std::optional<std::string> EventStreams::next(const std::shared_ptr<Client>& client,
                                              std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  client->wake.wait_for(lock, limit, [&] { return client->closed || !client->queued.empty(); });
  if (client->closed) return std::nullopt;
  // After a time-out this is the empty text, not none.
  return std::exchange(client->queued, std::string());
}

void EventStreams::close(const std::shared_ptr<Client>& client) {
  std::lock_guard lock(mutex_);
  client->closed = true;
  client->wake.notify_all();
  // Finds nothing when emit() or close_all() already took the client off, so closing again is
  // harmless.
  std::erase(clients_, client);
}

void EventStreams::close_all() {
  std::lock_guard lock(mutex_);
  for (auto& c : clients_) {
    c->closed = true;
    c->wake.notify_all();
  }
  clients_.clear();
}

std::size_t EventStreams::open_count() const {
  std::lock_guard lock(mutex_);
  return clients_.size();
}

std::size_t EventStreams::subscription_count() const {
  std::lock_guard lock(mutex_);
  return subscriptions_.size();
}

std::size_t EventStreams::dropped_count() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

}  // namespace morvane::bridge

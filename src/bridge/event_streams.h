// The bridge's events: the subscriptions the page asked for (listen and
// unlisten), and the open event streams, each with a queue of its own. emit()
// only appends to the queues, so a slow or dead client never holds up the
// thread that emits (the print worker, the scan path); a client whose queue
// grows beyond its limit is dropped and its stream ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace morvane::bridge {

class EventStreams {
 public:
  explicit EventStreams(std::size_t queue_limit = std::size_t{1} << 20, std::size_t subscription_limit = 256)
      : queue_limit_(queue_limit), subscription_limit_(subscription_limit) {}

  // A new subscription to `event`; answers its id (1, 2, ...). Beyond the
  // limit the oldest subscription goes (a page that reloads subscribes anew
  // and never unsubscribes the old page's).
  std::uint64_t listen(std::string event);
  // Ends the subscription with this id when it is one to `event`.
  void unlisten(std::string_view event, std::uint64_t id);

  // Sends the event to every open stream when anyone listens to it, as
  // "event: NAME\ndata: JSON\n\n" (the payload on one line).
  void emit(std::string_view event, const nlohmann::ordered_json& payload);

  struct Client;
  // A new stream; its first text is a comment line, so a client sees it open.
  std::shared_ptr<Client> open();
  // What is queued for the client, waiting at most `limit` for something
  // (empty when nothing came); none once it is closed or dropped.
  std::optional<std::string> next(const std::shared_ptr<Client>& client, std::chrono::milliseconds limit);
  void close(const std::shared_ptr<Client>& client);
  // Ends every stream (the bridge stops).
  void close_all();

  std::size_t open_count() const;
  std::size_t dropped_count() const;
  std::size_t subscription_count() const;

 private:
  mutable std::mutex mutex_;
  std::size_t queue_limit_;
  std::size_t subscription_limit_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::string> subscriptions_;
  std::vector<std::shared_ptr<Client>> clients_;
  std::size_t dropped_ = 0;
};

struct EventStreams::Client {
  std::condition_variable wake;
  std::string queued;
  bool closed = false;
};

}  // namespace morvane::bridge

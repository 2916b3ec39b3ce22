// An unbounded first-in, first-out channel with one receiving side. Sending
// fails once the receiver is gone; receiving ends once every sender is gone
// and the queue is empty.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace morvane {

template <class T>
class Channel {
 public:
  // What both ends share; declared first, as the ends name it.
  struct State {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> queue;
    int senders = 0;
    bool receiver_gone = false;
  };

  class Sender;
  class Receiver;
  static std::pair<Sender, Receiver> create() {
    auto state = std::make_shared<State>();
    return {Sender(state), Receiver(state)};
  }

  class Sender {
   public:
    Sender() = default;
    explicit Sender(std::shared_ptr<typename Channel::State> s) : state_(std::move(s)) { add(); }
    Sender(const Sender& o) : state_(o.state_) { add(); }
    Sender(Sender&& o) noexcept : state_(std::move(o.state_)) {}
    Sender& operator=(Sender o) noexcept {
      std::swap(state_, o.state_);
      return *this;
    }
    ~Sender() { drop(); }

    // False when the receiver is gone (the value is dropped).
    bool send(T value) const {
      if (!state_) return false;
      std::lock_guard lock(state_->mutex);
      if (state_->receiver_gone) return false;
      state_->queue.push_back(std::move(value));
      state_->ready.notify_one();
      return true;
    }

   private:
    void add() {
      if (!state_) return;
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
    void drop() {
      if (!state_) return;
      // The last owner frees the state only after its mutex is unlocked.
      auto state = std::move(state_);
      std::lock_guard lock(state->mutex);
      if (--state->senders == 0) state->ready.notify_all();
    }
    std::shared_ptr<typename Channel::State> state_;
  };

  class Receiver {
   public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<typename Channel::State> s) : state_(std::move(s)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& o) noexcept {
      close();
      state_ = std::move(o.state_);
      return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { close(); }

    // Blocks for the next value; none when every sender is gone and nothing is left.
    std::optional<T> recv() {
      std::unique_lock lock(state_->mutex);
      state_->ready.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
      if (state_->queue.empty()) return std::nullopt;
      T value = std::move(state_->queue.front());
      state_->queue.pop_front();
      return value;
    }

   private:
    void close() {
      if (!state_) return;
      auto state = std::move(state_);
      std::lock_guard lock(state->mutex);
      state->receiver_gone = true;
      state->queue.clear();
    }
    std::shared_ptr<typename Channel::State> state_;
  };

};

}  // namespace morvane

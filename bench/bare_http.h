// The floor of the loopback bridge: a bare cpp-httplib server on 127.0.0.1
// with the bridge's socket setting (no Nagle delay) that answers
// POST /invoke with fixed bytes, GET / with a short page and GET /events
// with an event stream of the blocks handed to emit(); no token, no command
// table, no event loop in between.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace morvane::bench {

class BareHttp {
 public:
  explicit BareHttp(std::string invoke_answer) : answer_(std::move(invoke_answer)) {
    server_.set_tcp_nodelay(true);
    server_.Post("/invoke", [this](const httplib::Request&, httplib::Response& res) {
      res.set_header("Cache-Control", "no-store");
      res.set_content(answer_, "application/json");
    });
    server_.Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<!doctype html><title>floor</title>", "text/html");
    });
    server_.Get("/events", [this](const httplib::Request&, httplib::Response& res) {
      {
        std::lock_guard lock(m_);
        ++streams_;
      }
      res.set_header("Cache-Control", "no-store");
      res.set_chunked_content_provider("text/event-stream", [this](std::size_t, httplib::DataSink& sink) {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return stopping_ || !blocks_.empty(); });
        if (stopping_) return false;
        std::string out;
        for (; !blocks_.empty(); blocks_.pop_front()) out += blocks_.front();
        lock.unlock();
        return sink.write(out.data(), out.size());
      });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~BareHttp() {
    {
      std::lock_guard lock(m_);
      stopping_ = true;
    }
    cv_.notify_all();
    server_.stop();
    thread_.join();
  }
  BareHttp(const BareHttp&) = delete;
  BareHttp& operator=(const BareHttp&) = delete;

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Sends one block ("event: NAME\ndata: …\n\n") to the stream.
  void emit(std::string block) {
    {
      std::lock_guard lock(m_);
      blocks_.push_back(std::move(block));
    }
    cv_.notify_all();
  }
  std::size_t open_streams() {
    std::lock_guard lock(m_);
    return streams_;
  }

 private:
  std::string answer_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::string> blocks_;
  std::size_t streams_ = 0;
  bool stopping_ = false;
};

}  // namespace morvane::bench

/*
 * Serves each accepted socket on a pool thread, with a budget slot and a ConnectionStream around
 * it. process_and_close_socket() opens the slot, and serve() loops over the connection's requests.
 * Handlers reach their connection through a thread-local pointer, so their calls work only on the
 * thread that serves it.
 */
#include "bridge/bridge_server.h"

#include <chrono>

#include "bridge/httplib_sockets.h"

namespace morvane::bridge {

namespace {

// The connection this thread serves, while it serves one.
struct Served {
  ConnectionStream& stream;
  ConnectionSlot& slot;
  bool close_after = false;
};
// Null outside serve(); the calls below then do nothing or answer false or 0.
thread_local Served* served = nullptr;

}  // namespace

BridgeServer::BridgeServer(ServerLimits limits) : limits_(limits), budget_(limits.shares) {
  new_task_queue = [this] {
    // The library owns the pool it gets here; the thread count is shared, so it can be read
    // whether or not a pool exists.
    return new ConnectionPool(limits_.pool, [this] { budget_.make_room(); }, threads_);
  };
}

void BridgeServer::classify(ConnectionKind kind) {
  if (served) budget_.classify(served->slot, kind);
}

void BridgeServer::close_after_answer() {
  if (served) served->close_after = true;
}

bool BridgeServer::peer_gone() { return served && served->stream.peer_gone(); }

int BridgeServer::fault_status() {
  if (!served) return 0;
  switch (served->stream.fault()) {
    case ConnectionFault::timed_out: return 408;
    case ConnectionFault::head_too_large: return 431;
    case ConnectionFault::body_too_large: return 413;
    default: return 0;
  }
}

bool BridgeServer::process_and_close_socket(socket_t sock) {
  auto slot = budget_.open();
  const auto write_wait = std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_);
  serve_socket(sock, limits_.connection.slice, write_wait, [&](httplib::Stream& socket) { serve(socket, *slot); });
  // Only after serving, since the stream reads the slot's end flag by reference.
  budget_.close(slot);
  close_socket(sock);
  return true;
}

void BridgeServer::serve(httplib::Stream& socket, ConnectionSlot& slot) {
  ConnectionStream stream(socket, limits_.connection, slot.end);
  Served here{stream, slot};
  served = &here;
  auto started = ConnectionStream::Clock::now();
  for (std::size_t n = 0; n < keep_alive_max_count_; ++n) {
    // The first request's clock runs from before its first byte; a later one's starts when
    // await_request() returns, so idle time is not charged to it.
    if (n > 0) {
      budget_.set_idle(slot, true);
      if (!stream.await_request()) break;
      budget_.set_idle(slot, false);
      started = ConnectionStream::Clock::now();
    }
    stream.begin_request(started);
    bool closed = false;
    // The library calls the lambda once the head is parsed, which swaps the head's budget for the
    // body's.
    bool ok = process_request(stream, n + 1 == keep_alive_max_count_, closed,
                              [&](httplib::Request&) { stream.begin_body(); });
    if (!ok || closed || here.close_after || stream.fault() != ConnectionFault::none) break;
  }
  // `here` dies with this call, and the thread goes on to other connections.
  served = nullptr;
}

}  // namespace morvane::bridge

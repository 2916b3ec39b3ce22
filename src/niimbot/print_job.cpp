// The print job, the process-wide connection cache and its idle disconnect.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "niimbot/connect.h"
#include "niimbot/niimbot.h"
#include "niimbot/row_packets.h"
#include "niimbot/runtime.h"
#include "niimbot/text.h"
#include "niimbot/timings.h"
#include "niimbot/transport.h"
#include "text/white_space.h"

namespace morvane {

namespace {

using Clock = std::chrono::steady_clock;
using Result = std::expected<void, std::string>;

// NIIMBOT_CONNECTION: the cached connection behind a first-come-first-served lock.
struct ConnectionCache {
  // Held by a job from before it looks up the session until its last command is done, so the
  // commands of two labels never mix on one connection.
  FifoMutex lock;
  std::shared_ptr<NiimbotSession> session;  // guarded by lock
};

// NIIMBOT_LAST_USE: when a job last took the connection or succeeded.
struct LastUse {
  std::mutex m;
  std::optional<Clock::time_point> at;
};

// Both live for the whole process; never destroyed, as detached tasks use them.
ConnectionCache& NIIMBOT_CONNECTION() {
  static auto* c = new ConnectionCache;
  return *c;
}

LastUse& NIIMBOT_LAST_USE() {
  static auto* l = new LastUse;
  return *l;
}

// The returned time doubles as a marker by which a delayed task can tell whether the connection
// has been used since.
Clock::time_point mark_last_use() {
  auto& last = NIIMBOT_LAST_USE();
  std::lock_guard lock(last.m);
  last.at = Clock::now();
  return *last.at;
}

// Takes the cached connection out and disconnects it; caller holds the cache lock.
void drop_cached(ConnectionCache& cache) {
  // The slot is emptied before the disconnect, whose result is ignored, so a session being closed
  // is not left for reuse. An empty cache is fine.
  if (auto s = std::exchange(cache.session, nullptr)) (void)s->peripheral->disconnect();
}

// Disconnects only if the stamp is still the one this task was given. The stamp's mutex is
// released before the cache lock is requested, because a job takes the two in the other order:
// cache lock first, then the stamp.
void niimbot_idle_disconnect(Clock::time_point marker) {
  {
    auto& last = NIIMBOT_LAST_USE();
    std::lock_guard lock(last.m);
    if (!last.at || *last.at != marker) return;
  }
  auto& cache = NIIMBOT_CONNECTION();
  std::lock_guard lock(cache.lock);
  drop_cached(cache);
}

// The cached connection when it is for this address and still up; else a new one.
std::expected<std::shared_ptr<NiimbotSession>, std::string> reuse_or_connect(ConnectionCache& cache,
                                                                             const std::string& address) {
  if (cache.session && ble_address_matches(cache.session->address, address)) {
    // A failed query counts as down, just like a plain no, and leads to a new connection.
    auto up = cache.session->peripheral->is_connected();
    if (up && *up) return cache.session;
  }
  // Reached for another address as well as for a dead link; the old session is closed before the
  // new connect. If that connect fails, the cache stays empty.
  drop_cached(cache);
  auto s = niimbot_connect(address);
  if (s) cache.session = *s;
  return s;
}

// Waits for the given reply code and drops the reply's data, for steps where only the
// acknowledgement matters.
Result command(const NiimbotSession& s, std::uint8_t cmd, std::initializer_list<std::uint8_t> data,
               std::uint8_t reply) {
  const Bytes bytes(data);
  auto r = niimbot_send_command(s, cmd, bytes, reply);
  if (!r) return std::unexpected(r.error());
  return {};
}

Result write_image(const NiimbotSession& s, const std::vector<Bytes>& batches) {
  const auto pause = niimbot_timings().write_pause;
  for (std::size_t i = 0; i < batches.size(); ++i) {
    if (auto w = ble_write_chunked(s, batches[i]); !w) return w;
    // The pause stands between writes only; three batches make two pauses.
    if (i + 1 < batches.size()) niimbot_pause(pause);
  }
  return {};
}

// Polls until one of the first two status bytes is non-zero: 00 00 goes on waiting, 00 01 ends it.
// A reply shorter than two bytes counts as not finished. The deadline is tested after a query, so
// the printer is asked at least once.
Result wait_until_printed(const NiimbotSession& s) {
  const auto t = niimbot_timings();
  const auto deadline = Clock::now() + t.status_deadline;
  const Bytes one{0x01};
  for (;;) {
    auto status = niimbot_send_command(s, CMD_GET_PRINT_STATUS, one, 0xB3);
    if (!status) return std::unexpected(status.error());
    if (status->size() >= 2 && ((*status)[0] != 0 || (*status)[1] != 0)) return {};
    if (Clock::now() > deadline) return std::unexpected("Принтер не завершил печать этикетки");
    niimbot_pause(t.status_poll);
  }
}

std::uint8_t hi(std::uint32_t v) { return static_cast<std::uint8_t>(v >> 8 & 0xFF); }
std::uint8_t lo(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

// The command sequence of one label; `started` turns true once the printer
// has taken the label type, after which a failure is not retried.
Result print_sequence(const NiimbotSession& s, const LabelImage& image, std::uint8_t density,
                      const std::vector<Bytes>& batches, bool& started) {
  if (auto r = command(s, CMD_SET_DENSITY, {density}, 0x31); !r) return r;
  if (auto r = command(s, CMD_SET_LABEL_TYPE, {0x01}, 0x33); !r) return r;
  // Set before the start command is sent, so even a lost reply to it rules out a second attempt,
  // which could print the label again.
  started = true;
  if (auto r = command(s, CMD_START_PRINT, {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, 0x02); !r) return r;
  if (auto r = command(s, CMD_START_PAGE, {0x01}, 0x04); !r) return r;
  // Height comes before width, each with its high byte first: a height of 240 is sent as 00 F0 and
  // 400 as 01 90.
  if (auto r = command(s, CMD_SET_DIMENSION,
                       {hi(image.height), lo(image.height), hi(image.width), lo(image.width), 0x00, 0x01},
                       0x14);
      !r)
    return r;
  if (auto r = write_image(s, batches); !r) return r;
  if (auto r = command(s, CMD_END_PAGE, {0x01}, 0xE4); !r) return r;
  if (auto r = wait_until_printed(s); !r) return r;
  return command(s, CMD_END_PRINT, {0x01}, 0xF4);
}

Result run_print_job(const std::string& address, const LabelImage& image, std::uint8_t density) {
  if (trim_white_space(address).empty()) return std::unexpected("NIIMBOT не выбран — найдите принтер в настройках");
  // Packed before the lock is taken, so other jobs do not wait for this work, and a second attempt
  // reuses the same batches.
  const auto batches = niimbot_packet_batches(niimbot_row_packets(image));
  auto& cache = NIIMBOT_CONNECTION();
  std::unique_lock lock(cache.lock);
  mark_last_use();
  const auto retry_pause = niimbot_timings().retry_pause;
  // At most two attempts. A failed connect or a failure before `started` allows one more after a
  // pause; the second error goes to the caller.
  for (int attempt = 0;; ++attempt) {
    auto session = reuse_or_connect(cache, address);
    if (!session) {
      if (attempt > 0) return std::unexpected(session.error());
      niimbot_pause(retry_pause);
      continue;
    }
    (*session)->replies->clear();
    bool started = false;
    auto r = print_sequence(**session, image, density, batches, started);
    if (r) {
      lock.unlock();
      // The new stamp travels with the delayed task. If another job stamps the connection before
      // the delay ends, the task finds a different time and leaves it up.
      const auto marker = mark_last_use();
      niimbot_run_after(niimbot_timings().idle_disconnect, [marker] { niimbot_idle_disconnect(marker); });
      return {};
    }
    // A session whose sequence broke off is not reused, even if the link is still up; the next
    // attempt or job connects afresh.
    drop_cached(cache);
    if (attempt > 0 || started) return r;
    niimbot_pause(retry_pause);
  }
}

}  // namespace

NiimbotJob niimbot_print_job(std::string address, LabelImage image, std::uint8_t density) {
  // The job owns its address and image, so it may run after the caller's own are gone.
  return NiimbotJob([address = std::move(address), image = std::move(image), density] {
    return run_print_job(address, image, density);
  });
}

std::expected<void, std::string> block_on_niimbot_job(NiimbotJob job) { return job.run(); }

std::expected<void, std::string> niimbot_print_blocking(std::string_view address, const LabelImage& image,
                                                        std::uint8_t density) {
  return block_on_niimbot_job(niimbot_print_job(std::string(address), image, density));
}

void niimbot_close_cached_connection() {
  auto& cache = NIIMBOT_CONNECTION();
  std::lock_guard lock(cache.lock);
  drop_cached(cache);
}

std::uint64_t niimbot_connection_queue() { return NIIMBOT_CONNECTION().lock.queued(); }

}  // namespace morvane

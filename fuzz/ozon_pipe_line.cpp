// One request line of the Ozon pipe as the server handles it, against a real
// Core with an in-memory statistics table: every line gets a reply object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/core.h"
#include "ozon/ozon_message.h"
#include "stats/stats_store.h"

namespace {

// Test mode: an accepted event is reported, not queued, so no print queue
// fills up over millions of inputs.
std::shared_ptr<morvane::Core>& core() {
  static std::shared_ptr<morvane::Core> c = [] {
    auto db = morvane::open_memory_stats_db();
    if (!db) std::abort();
    morvane::Settings settings;
    settings.test_mode = true;
    return morvane::make_core(morvane::CoreInit{settings, nullptr, std::move(*db), {}, ""});
  }();
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morvane::Core& c = *core();
  std::string_view line(reinterpret_cast<const char*>(data), size);
  auto reply = morvane::ozon::handle_ozon_line(c, line);
  if (!reply.is_object() || !reply.contains("ok")) std::abort();
  // The seen map only grows here (the WB consumer purges it in the program).
  std::lock_guard lock(c.seen.mutex);
  if (c.seen.value.size() > 100000) c.seen.value.clear();
  return 0;
}

#include "printing/printer_list.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/spooler.h"
#include "platform/thread.h"
#include "text/utf16.h"

namespace morvane {

namespace {

using namespace platform;

constexpr std::uint32_t kFlags = kPrinterEnumLocal | kPrinterEnumConnections;

// What the enumeration thread hands back; shared, so a thread that outlives
// its caller's deadline writes into state that still exists.
struct PendingList {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<std::vector<std::string>> names;
};

}  // namespace

std::vector<std::string> enum_printer_names() {
  std::uint32_t needed = 0, count = 0;
  (void)enum_printers(kFlags, nullptr, 4, nullptr, 0, &needed, &count);
  if (needed == 0) return {};
  std::vector<std::uint64_t> storage((needed + 7) / 8, 0);  // aligned for the records
  auto* buffer = reinterpret_cast<std::uint8_t*>(storage.data());
  if (!enum_printers(kFlags, nullptr, 4, buffer, needed, &needed, &count)) return {};
  std::vector<std::string> names;
  for (std::uint32_t i = 0; i < count; ++i) {
    PrinterInfo4 info;
    std::memcpy(&info, buffer + std::size_t{i} * sizeof info, sizeof info);
    if (info.printer_name) names.push_back(utf16_to_utf8(info.printer_name));
  }
  std::stable_sort(names.begin(), names.end());  // std::string compares bytes
  return names;
}

std::vector<std::string> list_printers_with_timeout(std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  auto pending = std::make_shared<PendingList>();
  auto started = spawn_detached([pending] {
    auto names = enum_printer_names();
    std::lock_guard lock(pending->mutex);
    pending->names = std::move(names);
    pending->done.notify_all();
  });
  if (!started) return {};
  std::unique_lock lock(pending->mutex);
  // The result is looked at before the deadline, so one ready in time is used.
  pending->done.wait_until(lock, until, [&] { return pending->names.has_value(); });
  return pending->names ? std::move(*pending->names) : std::vector<std::string>{};
}

std::vector<std::string> list_printers() {
  return list_printers_with_timeout(std::chrono::seconds(7));
}

}  // namespace morvane

// The keyboard hook procedure runs for every key of the whole system while
// the key waits to be delivered: its cost per key event must stay in
// microseconds, with no I/O and no allocation on the common path. Prints the
// median per event and the allocations counted per event.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/keyboard.h"
#include "scan/scan_hook.h"

namespace {

std::atomic<long> g_allocations{0};
std::atomic<bool> g_counting{false};

}  // namespace

void* operator new(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using morvane::keyboard_hook_proc;
namespace pf = morvane::platform;

std::intptr_t call(std::uintptr_t message, std::uint32_t vk) {
  pf::KeyboardHookRecord rec;
  rec.vk_code = vk;
  return keyboard_hook_proc(pf::kHcAction, message, reinterpret_cast<std::intptr_t>(&rec));
}

// A scanner's stream: digit key-downs and key-ups, an Enter every 13 digits
// (no scanner is started, so a finished code has nowhere to go).
void BM_HookProcScannerStream(benchmark::State& state) {
  std::uint32_t n = 0;
  g_allocations = 0;
  g_counting = true;
  for (auto _ : state) {
    std::uint32_t vk = (++n % 14 == 0) ? pf::kVkReturn : 48 + n % 10;
    benchmark::DoNotOptimize(call(pf::kWmKeyDown, vk));
    benchmark::DoNotOptimize(call(pf::kWmKeyUp, vk));
  }
  g_counting = false;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2);
  state.counters["allocs_per_event"] =
      benchmark::Counter(static_cast<double>(g_allocations.load()) / (2.0 * static_cast<double>(state.iterations())));
}

// Keys that add no character (navigation, function keys).
void BM_HookProcOtherKey(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(call(pf::kWmKeyDown, 112));
}

}  // namespace

BENCHMARK(BM_HookProcScannerStream)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_HookProcOtherKey)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();

// Simulation (platform/sim) of platform/ble.h: written on the file contract.
// platform/ble.h over the simulated world of ble/devices.json: one adapter,
// device objects per listing, printers that hold one connection at a time and
// answer through notification streams.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/ble.h"
#include "platform/sim/ble_sim.h"
#include "platform/sim/ble_sim_printer.h"
#include "platform/world.h"

namespace morvane::platform {

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

const char* kUnreachable = "The device is unreachable (GattCommunicationStatus::Unreachable)";
const char* kNotConnected = "The device is not connected";

std::string upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::optional<BleAddress> parse_address(const std::string& text) {
  BleAddress a{};
  unsigned v[6];
  char tail = 0;
  // The length check is needed because %2x also takes a single digit: six pairs and five colons
  // make 17. "AA:BB:CC:DD:EE:01" gives a[0] = 0xAA and a[5] = 0x01.
  if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &v[0], &v[1], &v[2], &v[3], &v[4],
                  &v[5], &tail) != 6 || text.size() != 17)
    return std::nullopt;
  for (int i = 0; i < 6; ++i) a[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v[i]);
  return a;
}

// Blocking queue between the thread that writes to the printer and the one that reads its
// notifications. next() waits for an item or for close(), and returns nothing only once the stream
// is closed and drained.
class SimStream final : public BleNotificationStream {
 public:
  std::optional<BleNotification> next() override {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return closed_ || !queue_.empty(); });
    if (queue_.empty()) return std::nullopt;
    auto n = std::move(queue_.front());
    queue_.pop_front();
    return n;
  }
  void push(BleNotification n) {
    std::lock_guard lock(m_);
    if (closed_) return;
    queue_.push_back(std::move(n));
    cv_.notify_all();
  }
  // Items already queued are still handed out, then the stream ends.
  void close() {
    std::lock_guard lock(m_);
    closed_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<BleNotification> queue_;
  bool closed_ = false;
};

// A printer's life in this process, shared by every device object naming it.
struct PrinterSlot {
  explicit PrinterSlot(const SimDevice& d) : engine(d) {}
  std::mutex m;
  SimNiimbotPrinter engine;
  std::uint64_t holder = 0;  // the device object holding the connection
  std::vector<std::shared_ptr<SimStream>> streams;
  std::set<BleUuid> subscribed;
  int connects = 0;
  std::vector<std::size_t> writes;

  // Caller holds m.
  void drop_link() {
    // Closing the streams ends readers blocked in next(). The subscriptions go too, so the next
    // connection must subscribe again; connects, writes and the engine stay as they are.
    holder = 0;
    for (auto& s : streams) s->close();
    streams.clear();
    subscribed.clear();
  }
};

struct SimWorld {
  std::mutex m;
  std::map<std::string, std::shared_ptr<PrinterSlot>> printers;  // world dir | ADDRESS
  std::map<std::string, int> active_scans;                       // per world dir
  // Starts at 1 because a holder of 0 stands for a free printer.
  std::atomic<std::uint64_t> next_id{1};

  static SimWorld& get() {
    static SimWorld* w = new SimWorld;  // outlives detached threads at exit
    return *w;
  }
  // The engine takes its settings from the record given at the first call for an address. A later
  // listing with a changed record gets the same slot, while its SimPeripheral works from the new
  // record.
  std::shared_ptr<PrinterSlot> slot(const std::string& world, const SimDevice& d) {
    std::lock_guard lock(m);
    auto& s = printers[world + "|" + upper_ascii(d.address)];
    if (!s) s = std::make_shared<PrinterSlot>(d);
    return s;
  }
  std::shared_ptr<PrinterSlot> find(const std::string& world, const std::string& address) {
    std::lock_guard lock(m);
    auto it = printers.find(world + "|" + upper_ascii(address));
    return it == printers.end() ? nullptr : it->second;
  }
};

// A table in devices.json wins even when it is empty; only without one does a NIIMBOT printer get
// the usual table. Entries whose UUIDs do not parse are left out, and the set sorts the rest and
// drops duplicates.
std::vector<BleCharacteristic> gatt_of(const SimDevice& d) {
  const auto table = d.characteristics ? *d.characteristics
                                       : (d.niimbot ? sim_niimbot_gatt() : std::vector<SimCharacteristic>{});
  std::set<BleCharacteristic> set;
  for (const auto& c : table) {
    auto u = BleUuid::parse(c.uuid);
    auto s = BleUuid::parse(c.service);
    if (u && s) set.insert({*u, *s, c.properties});
  }
  return {set.begin(), set.end()};
}

class SimPeripheral;

struct ConnectState {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  bool cancelled = false;
  std::expected<void, std::string> result;
};

class SimConnectAttempt final : public BleConnectAttempt {
 public:
  explicit SimConnectAttempt(std::shared_ptr<ConnectState> s) : s_(std::move(s)) {}
  // No value means the connect is still open after t, and the caller may wait again. The result is
  // copied out, so a repeated call gets the same answer.
  std::optional<std::expected<void, std::string>> wait_for(std::chrono::milliseconds t) override {
    std::unique_lock lock(s_->m);
    if (!s_->cv.wait_for(lock, t, [&] { return s_->done; })) return std::nullopt;
    return s_->result;
  }
  // Only sets a mark for complete() to find; it neither wakes a waiter nor undoes a connect that
  // is already done.
  void cancel() override {
    std::lock_guard lock(s_->m);
    s_->cancelled = true;
  }

 private:
  std::shared_ptr<ConnectState> s_;
};

// One object per device and listing, each with its own id. Objects for the same address share a
// PrinterSlot and compete for its holder; the loser is connected but sees no characteristics. The
// working order is connect, discover_services, subscribe, notifications, then write: a write
// checks the discovered table, and replies reach only the subscriptions and streams that exist by
// then.
class SimPeripheral final : public BlePeripheral, public std::enable_shared_from_this<SimPeripheral> {
 public:
  SimPeripheral(SimDevice d, BleAddress a, std::shared_ptr<PrinterSlot> slot)
      : d_(std::move(d)), address_(a), slot_(std::move(slot)), id_(SimWorld::get().next_id++) {}

  BleAddress address() const override { return address_; }

  std::expected<std::optional<BlePeripheralProperties>, std::string> properties() override {
    if (!d_.properties_error.empty()) return std::unexpected(d_.properties_error);
    return BlePeripheralProperties{d_.name};
  }

  std::unique_ptr<BleConnectAttempt> connect() override {
    auto state = std::make_shared<ConnectState>();
    if (!d_.connect_error.empty()) {
      complete(*state, std::unexpected(d_.connect_error));
    } else if (d_.connect_delay_ms > 0 && !d_.connect_hang) {
      // The thread owns shared pointers to this object and the state, so both live through the
      // sleep even if the caller lets go. A cancel does not shorten the sleep; complete() sees it
      // afterwards.
      std::thread([self = shared_from_this(), state, ms = d_.connect_delay_ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        self->complete(*state, {});
      }).detach();
    } else if (!d_.connect_hang) {
      complete(*state, {});
    }
    // With connect_hang set and no connect_error, nothing completes the state, so each wait_for()
    // runs into its timeout.
    return std::make_unique<SimConnectAttempt>(state);
  }

  std::expected<bool, std::string> is_connected() override {
    std::lock_guard lock(slot_->m);
    // For a second central holds_ is false and connected_ alone decides. For the holder the slot's
    // id must match too: drop_link() sets it to 0 without touching this object, and that is how a
    // lost link shows here.
    return connected_ && (!holds_ || slot_->holder == id_);
  }

  std::expected<void, std::string> disconnect() override {
    std::lock_guard lock(slot_->m);
    if (slot_->holder == id_) slot_->drop_link();
    connected_ = holds_ = false;
    return {};
  }

  std::expected<void, std::string> discover_services() override {
    if (!d_.discover_error.empty()) return std::unexpected(d_.discover_error);
    std::lock_guard lock(slot_->m);
    if (!connected_) return std::unexpected(kNotConnected);
    // A printer busy with another central shows it no characteristics.
    discovered_ = slot_->holder == id_ ? gatt_of(d_) : std::vector<BleCharacteristic>{};
    return {};
  }

  std::vector<BleCharacteristic> characteristics() override {
    std::lock_guard lock(slot_->m);
    return discovered_;
  }

  std::expected<void, std::string> subscribe(const BleCharacteristic& c) override {
    if (!d_.subscribe_error.empty()) return std::unexpected(d_.subscribe_error);
    std::lock_guard lock(slot_->m);
    if (slot_->holder != id_) return std::unexpected(kUnreachable);
    if (!(c.properties & (kBleNotify | kBleIndicate)))
      return std::unexpected("The characteristic does not support notifications");
    slot_->subscribed.insert(c.uuid);
    return {};
  }

  std::expected<std::shared_ptr<BleNotificationStream>, std::string> notifications() override {
    if (!d_.notifications_error.empty()) return std::unexpected(d_.notifications_error);
    auto s = std::make_shared<SimStream>();
    std::lock_guard lock(slot_->m);
    // Only the holder's stream is registered for replies. Another caller gets a closed one, whose
    // next() returns nothing at once instead of blocking for good.
    if (slot_->holder == id_)
      slot_->streams.push_back(s);
    else
      s->close();
    return s;
  }

  std::expected<void, std::string> write_without_response(const BleCharacteristic& c,
                                                          std::span<const std::uint8_t> v) override {
    if (!d_.write_error.empty()) return std::unexpected(d_.write_error);
    std::lock_guard lock(slot_->m);
    if (!connected_ || (holds_ && slot_->holder != id_)) return std::unexpected(kUnreachable);
    if (std::find(discovered_.begin(), discovered_.end(), c) == discovered_.end())
      return std::unexpected("The characteristic is not in the device's GATT table");
    if (!(c.properties & (kBleWriteWithoutResponse | kBleWrite)))
      return std::unexpected("The attribute cannot be written (GattCommunicationStatus::ProtocolError)");
    // An ATT write carries 3 bytes of header, so an mtu of 247 lets 244 bytes pass and refuses
    // 245. An mtu of 3 or less sets no limit.
    if (d_.mtu > 3 && v.size() > static_cast<std::size_t>(d_.mtu - 3))
      return std::unexpected("The value is longer than the ATT MTU allows (GattCommunicationStatus::ProtocolError)");
    if (slot_->holder != id_) return {};
    slot_->writes.push_back(v.size());
    if (!d_.niimbot) return {};
    auto effects = slot_->engine.receive(v);
    // Replies go out before the link drops, because drop_link() removes the streams and
    // subscriptions that deliver() needs. Readers can still take what was queued.
    for (const auto& r : effects.replies) deliver(c, r);
    if (effects.link_lost) slot_->drop_link();
    return {};
  }

  // Finishes a connect unless it was cancelled first.
  void complete(ConnectState& s, std::expected<void, std::string> result) {
    {
      // The state stays locked while the printer is taken, so a cancel() comes either before,
      // leaving the printer free, or after the connect is done. The locks nest as state, then
      // slot; the opposite order elsewhere could deadlock.
      std::lock_guard lock(s.m);
      if (s.cancelled) return;
      if (result) take_printer();
      s.result = std::move(result);
      s.done = true;
    }
    s.cv.notify_all();
  }

 private:
  void take_printer() {
    std::lock_guard lock(slot_->m);
    connected_ = true;
    // First come, first served: with the printer taken, this object is connected without holding
    // it, and the connection is not counted.
    if (slot_->holder == 0) {
      slot_->holder = id_;
      holds_ = true;
      ++slot_->connects;
      slot_->engine.reset_connection();
    }
  }

  // Sends one reply frame as the printer's notifications; caller holds slot m.
  void deliver(const BleCharacteristic& written, const std::vector<std::uint8_t>& frame) {
    std::optional<BleUuid> from;
    if ((written.properties & kBleNotify) && slot_->subscribed.count(written.uuid)) from = written.uuid;
    for (const auto& c : discovered_)
      if (!from && (c.properties & kBleNotify) && slot_->subscribed.count(c.uuid)) from = c.uuid;
    if (!from) return;  // nobody listens: the reply is lost
    std::vector<std::uint8_t> bytes = d_.reply_prefix;
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    std::vector<std::vector<std::uint8_t>> parts;
    // The cut counts from the start of prefix and frame together: a 4-byte prefix, an 8-byte frame
    // and a cut after 1 give parts of 1 and 11 bytes. A cut at or beyond the end leaves one part,
    // so no empty notification is sent.
    const std::size_t cut = static_cast<std::size_t>(std::max(0, d_.reply_split_after));
    if (cut > 0 && cut < bytes.size()) {
      parts.emplace_back(bytes.begin(), bytes.begin() + static_cast<long>(cut));
      parts.emplace_back(bytes.begin() + static_cast<long>(cut), bytes.end());
    } else {
      parts.push_back(bytes);
    }
    // Each part is split again to fit: an mtu of 23 gives pieces of 20, so 45 bytes go as 20, 20
    // and 5. An empty reply without a limit makes the step 0, but then the loop is not entered.
    const std::size_t max = d_.mtu > 3 ? static_cast<std::size_t>(d_.mtu - 3) : bytes.size();
    for (const auto& p : parts)
      for (std::size_t at = 0; at < p.size(); at += max) {
        const auto end = p.begin() + static_cast<long>(std::min(p.size(), at + max));
        BleNotification n{*from, {p.begin() + static_cast<long>(at), end}};
        for (auto& s : slot_->streams) s->push(n);
      }
  }

  SimDevice d_;
  BleAddress address_;
  std::shared_ptr<PrinterSlot> slot_;
  std::uint64_t id_;
  bool connected_ = false;  // guarded by slot_->m
  bool holds_ = false;      // this object holds the printer's connection
  std::vector<BleCharacteristic> discovered_;
};

class SimAdapter final : public BleAdapter {
 public:
  explicit SimAdapter(std::string world) : world_(std::move(world)) {}

  std::expected<void, std::string> start_scan() override {
    auto c = load_sim_ble_config();
    if (!c) return std::unexpected(c.error());
    if (!c->scan_error.empty()) return std::unexpected(c->scan_error);
    std::lock_guard lock(m_);
    // Starting again during a scan changes nothing: its time and listing count go on, and it is
    // counted once for sim_active_scans().
    if (!scanning_) {
      scanning_ = true;
      scan_start_ = Clock::now();
      lists_ = 0;
      // Lock order is the adapter's m_, then the world's m, here and in stop_scan().
      std::lock_guard wl(SimWorld::get().m);
      ++SimWorld::get().active_scans[world_];
    }
    return {};
  }

  std::expected<void, std::string> stop_scan() override {
    auto c = load_sim_ble_config();
    // A configured stop error leaves the scan running, while a devices.json that fails to load
    // does not prevent stopping.
    if (c && !c->stop_error.empty()) return std::unexpected(c->stop_error);
    std::lock_guard lock(m_);
    if (scanning_) {
      scanning_ = false;
      std::lock_guard wl(SimWorld::get().m);
      --SimWorld::get().active_scans[world_];
    }
    return {};
  }

  std::expected<std::vector<std::shared_ptr<BlePeripheral>>, std::string> peripherals() override {
    auto c = load_sim_ble_config();
    if (!c) return std::unexpected(c.error());
    if (!c->list_error.empty()) return std::unexpected(c->list_error);
    int listing = 0;
    {
      std::lock_guard lock(m_);
      listing = ++lists_;
    }
    std::vector<std::shared_ptr<BlePeripheral>> out;
    for (const auto& d : c->devices) {
      auto address = parse_address(d.address);
      if (!address || !d.advertising || !seen(d, listing)) continue;
      out.push_back(std::make_shared<SimPeripheral>(d, *address, SimWorld::get().slot(world_, d)));
    }
    return out;
  }

 private:
  // Both conditions must hold. With appear_after_lists at 3, listings 1 and 2 leave the device out
  // and the third may show it. Without a time condition a device is listed even when no scan runs;
  // with one, a stopped scan hides it.
  bool seen(const SimDevice& d, int listing) {
    if (d.appear_after_lists > 0 && listing < d.appear_after_lists) return false;
    if (d.appear_after_ms <= 0) return true;
    std::lock_guard lock(m_);
    return scanning_ && Clock::now() - scan_start_ >= std::chrono::milliseconds(d.appear_after_ms);
  }

  std::string world_;
  std::mutex m_;
  bool scanning_ = false;
  Clock::time_point scan_start_;
  int lists_ = 0;  // listings since the scan started
};

}  // namespace

SimPrinterStatus sim_printer_status(const std::string& address) {
  auto slot = SimWorld::get().find(world_dir(), address);
  if (!slot) return {};
  std::lock_guard lock(slot->m);
  return {slot->connects, slot->holder != 0, slot->engine.labels(), slot->writes};
}

void sim_drop_link(const std::string& address) {
  if (auto slot = SimWorld::get().find(world_dir(), address)) {
    std::lock_guard lock(slot->m);
    // The holder's own flags stay set; its is_connected() notices the loss through the cleared
    // holder.
    slot->drop_link();
  }
}

int sim_active_scans() {
  auto& w = SimWorld::get();
  std::lock_guard lock(w.m);
  auto it = w.active_scans.find(world_dir());
  return it == w.active_scans.end() ? 0 : it->second;
}

}  // namespace sim

std::expected<std::vector<std::shared_ptr<BleAdapter>>, std::string> ble_adapters() {
  auto c = sim::load_sim_ble_config();
  if (!c) return std::unexpected(c.error());
  if (!c->adapters_error.empty()) return std::unexpected(c->adapters_error);
  std::vector<std::shared_ptr<BleAdapter>> out;
  // Each lookup makes new adapters with a scan state of their own, so a scan must be stopped on
  // the object that started it. A count of 0 or less gives an empty list.
  for (int i = 0; i < c->adapters; ++i) out.push_back(std::make_shared<sim::SimAdapter>(world_dir()));
  return out;
}

}  // namespace morvane::platform

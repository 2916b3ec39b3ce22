// Connecting to the simulated printer: adapter, scan, connect, characteristic
// choice, subscription and handshake, with the faults the simulation injects.
#include <gtest/gtest.h>

#include "niimbot/connect.h"
#include "niimbot/runtime.h"
#include "niimbot_fixture.h"

namespace morvane::testing {
namespace {

// Expected whenever a connected printer shows no characteristics at all, be it an empty list or a
// printer held by another connection.
const char* kBusy =
    "Принтер занят другой программой — закройте старую «Морвейн» или приложение NIIMBOT и повторите";
const char* kServ = "e7810a71-73ae-499d-8c15-faa9aef0c3f2";

class NiimbotConnect : public NiimbotTest {
 protected:
  // Expects the connection to fail and returns its message. An unexpected success is recorded as a
  // failure and gives an empty string, because error() may not be read from a result that holds a
  // value.
  std::string connect_error(const std::string& address = kPrinter) {
    auto s = niimbot_connect(address);
    EXPECT_FALSE(s.has_value());
    return s ? "" : s.error();
  }
  // Asks the simulated printer and not the client, so a connection that outlives a failed attempt
  // is noticed too.
  bool held() { return sim::sim_printer_status(kPrinter).held; }
};

TEST_F(NiimbotConnect, ConnectsByAddressIgnoringCaseAndRunsTheHandshake) {
  // The other printer is listed first, so taking the first device instead of comparing addresses
  // would fail the connects check below.
  devices({printer("AA:BB:CC:DD:EE:02", "B21-other"), printer()});
  auto s = niimbot_connect("aa:bb:cc:dd:ee:01");
  ASSERT_TRUE(s.has_value()) << s.error();
  EXPECT_EQ((*s)->address, "aa:bb:cc:dd:ee:01");  // as given, not normalised
  EXPECT_EQ((*s)->characteristic.uuid, *platform::BleUuid::parse("bef8d6c9-9c21-4c9e-b632-bd58c1009f9f"));
  EXPECT_TRUE(held());
  EXPECT_EQ(sim::sim_printer_status("AA:BB:CC:DD:EE:02").connects, 0);
  EXPECT_EQ(sim::sim_active_scans(), 0);
  // The printer received the connect packet, then status, eight info keys, heartbeat.
  const auto writes = sim::sim_printer_status(kPrinter).writes;
  // That is 1 connect packet + 1 status + 8 info keys + 1 heartbeat = 11 writes. The first is 9
  // bytes long: the 8-byte connect frame with one prefix byte.
  ASSERT_EQ(writes.size(), 11u);
  EXPECT_EQ(writes[0], 9u);
  (void)(*s)->peripheral->disconnect();
}

TEST_F(NiimbotConnect, PrinterInTheFirstListingIsTakenWithoutPolling) {
  devices({printer()});
  // The counter keeps running across tests on this thread, so the test looks at the difference.
  const auto before = niimbot_pauses_on_this_thread();
  ASSERT_TRUE(niimbot_connect(kPrinter).has_value());
  EXPECT_EQ(niimbot_pauses_on_this_thread() - before, 1u);  // only the pause after the connect packet
}

TEST_F(NiimbotConnect, PrinterThatAppearsLaterIsFoundByPolling) {
  auto d = printer();
  // The printer turns up in the third listing. The two misses before it cost one pause each, on
  // top of the one pause that a printer found at once also needs.
  d.appear_after_lists = 3;
  devices({d});
  const auto before = niimbot_pauses_on_this_thread();
  ASSERT_TRUE(niimbot_connect(kPrinter).has_value());
  // Two polls that miss it, then the pause after the connect packet.
  EXPECT_EQ(niimbot_pauses_on_this_thread() - before, 3u);
}

TEST_F(NiimbotConnect, AddressWithSpaceIsNeverFound) {
  devices({printer()});
  // The address is compared as given, without trimming. The search then runs out like one for a
  // printer that is switched off, and it must still stop its scan.
  EXPECT_EQ(connect_error(std::string(" ") + kPrinter), "Bluetooth-принтер не найден или выключен");
  EXPECT_EQ(sim::sim_active_scans(), 0);
  EXPECT_FALSE(held());
}

TEST_F(NiimbotConnect, AdapterAndScanFailures) {
  struct Case {
    const char* what;
    std::function<void(sim::SimBleConfig&)> fault;
    std::string message;
  };
  // The prefix tells the stage: a failure while asking for adapters reads differently from a
  // refused scan, and a listing error is passed on with no prefix.
  const Case cases[] = {
      {"no adapter", [](auto& c) { c.adapters = 0; }, "На компьютере не найден Bluetooth-адаптер"},
      {"stack down", [](auto& c) { c.adapters_error = "stack down"; }, "Bluetooth недоступен: stack down"},
      {"scan refused", [](auto& c) { c.scan_error = "radio off"; }, "Bluetooth: radio off"},
      {"listing fails", [](auto& c) { c.list_error = "enumeration failed"; }, "enumeration failed"},
  };
  for (const auto& c : cases) {
    sim::SimBleConfig config;
    // The wanted printer is present in each case, so the injected fault is the sole reason for the
    // failure.
    config.devices = {printer()};
    c.fault(config);
    world_config(config);
    EXPECT_EQ(connect_error(), c.message) << c.what;
    // Not even a failed listing leaves the scan running.
    EXPECT_EQ(sim::sim_active_scans(), 0) << c.what;
  }
}

TEST_F(NiimbotConnect, DeviceFailuresAfterTheScan) {
  struct Case {
    const char* what;
    std::function<void(sim::SimDevice&)> fault;
    std::string message;
  };
  // The faults follow the order of the connection steps. In the handshake cases the message names
  // the reply that was awaited, not the command sent: 0xA5 is answered by 0xB5, 0x40 by 0x48 and
  // 0xDC by 0xD9. A reply with a broken tail is dropped, so it ends in the same message as
  // silence.
  const Case cases[] = {
      {"connect refused", [](auto& d) { d.connect_error = "refused"; },
       "Не удалось подключиться к принтеру: refused"},
      {"connect hangs", [](auto& d) { d.connect_hang = true; }, "Таймаут подключения к принтеру"},
      {"discovery fails", [](auto& d) { d.discover_error = "GATT failed"; }, "Bluetooth: GATT failed"},
      {"no characteristics", [](auto& d) { d.characteristics = std::vector<sim::SimCharacteristic>{}; }, kBusy},
      {"notify only", [](auto& d) {
         // The properties 0x12 are read (0x02) and notify (0x10), with neither write bit set. The
         // list is not empty, so this is a different error from the busy one.
         d.characteristics = std::vector<sim::SimCharacteristic>{{"bef8d6c9-9c21-4c9e-b632-bd58c1009f9f", kServ, 0x12}};
       },
       "У принтера не найдена характеристика для записи"},
      {"subscribe fails", [](auto& d) { d.subscribe_error = "CCCD write failed"; }, "Bluetooth: CCCD write failed"},
      {"no stream", [](auto& d) { d.notifications_error = "no stream"; }, "Bluetooth: no stream"},
      {"status unanswered", [](auto& d) { d.ignore[0xA5] = 1; }, "Принтер не подтвердил команду 0xB5"},
      {"first info key unanswered", [](auto& d) { d.ignore[0x40] = 1; }, "Принтер не подтвердил команду 0x48"},
      {"heartbeat unanswered", [](auto& d) { d.ignore[0xDC] = 1; }, "Принтер не подтвердил команду 0xD9"},
      {"status reply with a broken tail", [](auto& d) { d.bad_tail[0xA5] = 1; },
       "Принтер не подтвердил команду 0xB5"},
  };
  for (const auto& c : cases) {
    TestWorld w(false);  // fresh fault counters
    auto d = printer();
    c.fault(d);
    devices({d});
    EXPECT_EQ(connect_error(), c.message) << c.what;
    EXPECT_FALSE(held()) << c.what;  // every failure after the connect disconnects
  }
}

TEST_F(NiimbotConnect, WriteOnlyCharacteristicGetsNoRepliesAndIsDisconnected) {
  auto d = printer();
  // No characteristic here can both write and notify, so the choice falls back to the writable one
  // and the connection goes on. The missing replies show up at the status command, the first step
  // that insists on an answer.
  d.characteristics = std::vector<sim::SimCharacteristic>{
      {"bef8d6c9-9c21-4c9e-b632-bd58c1009f9f", kServ, 0x0C},  // writable, no notify
      {"0000ff01-0000-1000-8000-00805f9b34fb", kServ, 0x10},  // notify, not writable
  };
  devices({d});
  EXPECT_EQ(connect_error(), "Принтер не подтвердил команду 0xB5");
  EXPECT_FALSE(held());
}

TEST_F(NiimbotConnect, Ff02IsPreferredTo6e400002) {
  auto d = printer();
  // The less preferred characteristic is listed first, so a choice by list order would fail. Both
  // have notify and write without response (0x14), which leaves the UUID to decide.
  d.characteristics = std::vector<sim::SimCharacteristic>{
      {"6e400002-b5a3-f393-e0a9-e50e24dcca9e", "6e400001-b5a3-f393-e0a9-e50e24dcca9e", 0x14},
      {"0000ff02-0000-1000-8000-00805f9b34fb", "0000ff00-0000-1000-8000-00805f9b34fb", 0x14},
  };
  devices({d});
  auto s = niimbot_connect(kPrinter);
  ASSERT_TRUE(s.has_value()) << s.error();
  EXPECT_EQ((*s)->characteristic.uuid.text(), "0000ff02-0000-1000-8000-00805f9b34fb");
}

TEST_F(NiimbotConnect, RepliesSurviveSplitsAndNoise) {
  struct Case {
    const char* what;
    std::function<void(sim::SimDevice&)> shape;
  };
  // A one-byte reply is 8 bytes long, so a cut after 6 leaves exactly the AA AA tail for the next
  // notification. An MTU of 23 leaves 20 bytes per notification. The bad frame announces three
  // data bytes and so swallows the 55 55 B5 of the real reply; the reader has to resume its search
  // inside the rejected bytes, not behind them.
  const Case cases[] = {
      {"split after the first byte", [](auto& d) { d.reply_split_after = 1; }},
      {"split after the head", [](auto& d) { d.reply_split_after = 2; }},
      {"split before the tail", [](auto& d) { d.reply_split_after = 6; }},
      {"smallest MTU", [](auto& d) { d.mtu = 23; }},
      {"a bad frame hiding the reply's head", [](auto& d) { d.reply_prefix = {0x55, 0x55, 0xB5, 0x03}; }},
      {"noise", [](auto& d) { d.reply_prefix = {0x00, 0xAA, 0x01}; }},
  };
  for (const auto& c : cases) {
    TestWorld w(false);
    auto d = printer();
    c.shape(d);
    devices({d});
    auto s = niimbot_connect(kPrinter);
    EXPECT_TRUE(s.has_value()) << c.what << ": " << (s ? "" : s.error());
    if (s) (void)(*s)->peripheral->disconnect();
  }
}

TEST_F(NiimbotConnect, LateConnectAfterTimeoutDoesNotHoldThePrinter) {
  const auto timeout = fast_timings().connect_timeout;
  auto d = printer();
  // The attempt gives up after one timeout and the simulated link comes up after two. The sleep
  // below starts at the giving up and lasts two more timeouts plus 100 ms, so the late link has
  // certainly arrived when held() is asked.
  d.connect_delay_ms = static_cast<int>(2 * timeout.count());  // lands after the timeout
  devices({d});
  EXPECT_EQ(connect_error(), "Таймаут подключения к принтеру");
  std::this_thread::sleep_for(2 * timeout + std::chrono::milliseconds(100));
  EXPECT_FALSE(held());
  d.connect_delay_ms = 0;
  devices({d});
  // A link left over from the first attempt would hide the characteristics, and this second
  // attempt would end in the busy message.
  auto s = niimbot_connect(kPrinter);
  EXPECT_TRUE(s.has_value()) << s.error();  // not "busy"
}

TEST_F(NiimbotConnect, PrinterHeldByAnotherConnectionShowsNoCharacteristics) {
  devices({printer()});
  // The first session must stay in scope: it is what holds the printer during the second attempt.
  auto first = niimbot_connect(kPrinter);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(connect_error(), kBusy);
  EXPECT_TRUE(held());  // the first connection is untouched
}

}  // namespace
}  // namespace morvane::testing

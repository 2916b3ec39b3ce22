// Drives the simulated Bluetooth LE world (ble/devices.json under the platform
// folder) and shows what the simulated NIIMBOT printers printed.
//
//   ble_devices add ADDRESS [NAME] [JSON]  adds a printer (JSON: faults, see ble_sim.h)
//   ble_devices set ADDRESS JSON           merges fields into a device
//   ble_devices remove ADDRESS
//   ble_devices list                       devices and their faults
//   ble_devices world JSON                 merges adapter-level fields ("adapters", "scan_error", ...)
//   ble_devices printed                    the printed labels
//   ble_devices show N                     label N drawn in the terminal
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include "guarded_main.h"
#include "platform/sim/ble_sim.h"

namespace sim = morvane::platform::sim;
using nlohmann::json;

namespace {

// Returns 2, so a wrongly formed command line can be told from a command that failed, which ends
// with 1.
int usage() {
  std::cerr << "usage: ble_devices add ADDRESS [NAME] [JSON] | set ADDRESS JSON | remove ADDRESS |\n"
               "                   list | world JSON | printed | show N\n";
  return 2;
}

// Hands back the exit code so that callers can write `return fail(...)`. Inside a patch lambda the
// code is dropped: the lambda returns false, and patch_world turns that into 1.
int fail(const std::string& message) {
  std::cerr << "ble_devices: " << message << "\n";
  return 1;
}

// Touches only ASCII a to z, whatever the locale, so addresses compare without regard to case.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Applies `patch` to the JSON form of the world and reads it back.
int patch_world(const std::function<bool(json&)>& patch) {
  auto config = sim::load_sim_ble_config();
  if (!config) return fail(config.error());
  json j = sim::sim_ble_config_to_json(*config);
  // A patch that returns false has already printed its reason. Nothing is saved then.
  if (!patch(j)) return 1;
  // The conversion back is the check on the user's fields: if it refuses them, the stored world
  // stays as it was.
  auto updated = sim::sim_ble_config_from_json(j);
  if (!updated) return fail(updated.error());
  if (auto saved = sim::save_sim_ble_config(*updated); !saved) return fail(saved.error());
  return 0;
}

// Gives null both for text that is not JSON and for JSON of another kind, such as `[1]`. An empty
// object `{}` is not null and passes.
json parse_object(const std::string& text) {
  json j = json::parse(text, nullptr, false);
  return j.is_object() ? j : json();
}

// The pointer leads into the world's own array, so changes through it reach the saved world;
// adding or erasing devices may invalidate it.
json* find_device(json& world, const std::string& address) {
  for (auto& d : world["devices"])
    if (upper(d.value("address", "")) == upper(address)) return &d;
  return nullptr;
}

int add(const std::string& address, const std::string& name, const std::string& extra) {
  // An absent JSON argument arrives as empty text, which parse_object would turn into null and so
  // into an error.
  json fields = extra.empty() ? json::object() : parse_object(extra);
  if (fields.is_null()) return fail("not a JSON object: " + extra);
  return patch_world([&](json& world) {
    if (find_device(world, address)) {
      fail("already there: " + address);
      return false;
    }
    json d = {{"address", upper(address)}};
    if (!name.empty()) d["name"] = name;
    // Applied last, so the JSON wins over NAME: name "A" with `{"name":"B"}` stores "B".
    d.update(fields);
    world["devices"].push_back(d);
    return true;
  });
}

int set(const std::string& address, const std::string& text) {
  json fields = parse_object(text);
  if (fields.is_null()) return fail("not a JSON object: " + text);
  return patch_world([&](json& world) {
    json* d = find_device(world, address);
    if (!d) {
      fail("no such device: " + address);
      return false;
    }
    // Merges the top level only: a nested object is replaced whole, and fields not named keep
    // their values.
    d->update(fields);
    return true;
  });
}

int remove_device(const std::string& address) {
  return patch_world([&](json& world) {
    auto& list = world["devices"];
    for (auto it = list.begin(); it != list.end(); ++it)
      if (upper(it->value("address", "")) == upper(address)) {
        // Erasing invalidates the iterator, so the loop must end here.
        list.erase(it);
        return true;
      }
    fail("no such device: " + address);
    return false;
  });
}

int list() {
  auto config = sim::load_sim_ble_config();
  if (!config) return fail(config.error());
  std::cout << "adapters: " << config->adapters << "\n";
  for (const auto& d : config->devices) {
    // The converter takes only a whole world, so the device is wrapped in one of its own and its
    // JSON taken back out.
    json j = sim::sim_ble_config_to_json(sim::SimBleConfig{1, "", "", "", "", {d}})["devices"][0];
    std::cout << d.address << "  " << (d.name ? *d.name : "(no name)") << "  " << j.dump() << "\n";
  }
  return 0;
}

// Every readable label; one line for each that is not, and then exit code 1.
int printed() {
  const auto labels = sim::sim_printed_labels();
  int code = 0;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const auto& l = labels[i];
    if (!l.problem.empty()) {
      // Later good labels don't reset the code. Unreadable labels keep their number, so the
      // numbers printed here are those `show` takes.
      code = fail("label " + std::to_string(i + 1) + ": " + l.problem);
      continue;
    }
    std::cout << i + 1 << "  " << l.address << "  " << l.width << "x" << l.height << " dots  "
              << l.transcript.size() << " bytes  " << l.base << ".png";
    if (l.meta.contains("errors") && !l.meta["errors"].empty()) std::cout << "  errors: " << l.meta["errors"].dump();
    std::cout << "\n";
  }
  return code;
}

// Two rows of dots per text line, scaled down to at most 100 columns.
int show(const std::string& which) {
  const auto labels = sim::sim_printed_labels();
  const auto n = std::strtoul(which.c_str(), nullptr, 10);
  // strtoul gives 0 for text that doesn't start with a number, so this refuses such text along
  // with a real 0.
  if (n == 0 || n > labels.size()) return fail("no label " + which);
  const auto& l = labels[n - 1];
  if (!l.problem.empty()) return fail(l.problem);
  // Rounds up to stay within 100 columns: a width of 384 gives 483 / 100 = 4, hence 96 columns.
  const std::uint32_t step = l.width > 100 ? (l.width + 99) / 100 : 1;
  for (std::uint32_t y = 0; y < l.height; y += 2 * step) {
    std::string line;
    for (std::uint32_t x = 0; x < l.width; x += step) {
      const bool top = l.pixels[std::size_t{y} * l.width + x];
      // The last text line may have no lower row; the height test keeps the index inside the
      // picture.
      const bool bottom = y + step < l.height && l.pixels[std::size_t{y + step} * l.width + x];
      line += top && bottom ? "\u2588" : top ? "\u2580" : bottom ? "\u2584" : " ";
    }
    std::cout << line << "\n";
  }
  return 0;
}

int run(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string cmd = argv[1];
  // Absent optional arguments become empty strings, which `add` takes as not given.
  auto arg = [&](int i) { return i < argc ? std::string(argv[i]) : std::string(); };
  if (cmd == "add" && argc >= 3 && argc <= 5) return add(arg(2), arg(3), arg(4));
  if (cmd == "set" && argc == 4) return set(arg(2), arg(3));
  if (cmd == "remove" && argc == 3) return remove_device(arg(2));
  if (cmd == "list" && argc == 2) return list();
  if (cmd == "printed" && argc == 2) return printed();
  if (cmd == "show" && argc == 3) return show(arg(2));
  if (cmd == "world" && argc == 3) {
    json fields = parse_object(arg(2));
    if (fields.is_null()) return fail("not a JSON object: " + arg(2));
    return patch_world([&](json& world) {
      // update would replace the whole device array, so `world` leaves devices to the other
      // commands.
      fields.erase("devices");
      world.update(fields);
      return true;
    });
  }
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  return morvane::tools::guarded_main("ble_devices", [&] { return run(argc, argv); });
}

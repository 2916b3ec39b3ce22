// Drives the simulated HKCU hive of the posix backend (registry.json):
//   registry show                   the whole hive as stored
//   registry get KEY [NAME]         a value as text (NAME "" or absent: the default value)
//   registry set KEY NAME TEXT      writes a REG_SZ value, creating the key
//   registry delete KEY NAME        removes a value
//   registry deny KEY               opening or creating KEY fails with access denied
//   registry allow KEY              undoes deny
//   registry read-only on|off       every write fails with access denied / works again
// KEY is a path below HKCU with backslashes, e.g.
// 'Software\Microsoft\Windows\CurrentVersion\Run'. Errors are printed as the
// program would see them and end with exit code 1.
// The platform folder is $MORVANE_PLATFORM_DIR (see docs/architecture.md).
#include <cstdio>
#include <string>
#include <vector>

#include "guarded_main.h"
#include "platform/sim/registry_sim.h"
#include "platform/registry.h"
#include "platform/registry_text.h"

namespace {

using nlohmann::json;
namespace pf = morvane::platform;
namespace sim = morvane::platform::sim;

int usage() {
  std::fprintf(stderr,
               "usage: registry show | get KEY [NAME] | set KEY NAME TEXT | delete KEY NAME\n"
               "       | deny KEY | allow KEY | read-only on|off\n");
  return 2;
}

int fail(std::uint32_t error) {
  std::fprintf(stderr, "%s\n", pf::system_error_text(error).c_str());
  return 1;
}

int fail(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return 1;
}

int get_value(const std::string& key_path, const std::string& name) {
  auto open = pf::registry_open_key(key_path, pf::kKeyRead);
  if (open.error != pf::kErrorSuccess) return fail(open.error);
  auto text = pf::read_registry_string(*open.key, name);
  if (!text) return fail(text.error());
  std::printf("%s\n", text->c_str());
  return 0;
}

int set_value(const std::string& key_path, const std::string& name, const std::string& text) {
  auto open = pf::registry_create_key(key_path, pf::kKeyAllAccess);
  if (open.error != pf::kErrorSuccess) return fail(open.error);
  if (auto r = pf::set_registry_string(*open.key, name, text); !r) return fail(r.error());
  return 0;
}

int delete_value(const std::string& key_path, const std::string& name) {
  auto open = pf::registry_open_key(key_path, pf::kKeyAllAccess);
  if (open.error != pf::kErrorSuccess) return fail(open.error);
  const std::uint32_t error = pf::delete_registry_value(*open.key, name);
  return error == pf::kErrorSuccess ? 0 : fail(error);
}

// Changes the "faults" member of the hive.
int faults(const std::string& what, const std::string& arg) {
  json world = sim::registry_read_world();
  json& f = world["faults"];
  if (what == "read-only") {
    if (arg != "on" && arg != "off") return usage();
    f["read_only"] = arg == "on";
  } else {
    json list = json::array();
    for (const auto& d : f.value("deny", json::array()))
      if (d.is_string() && d != arg) list.push_back(d);
    if (what == "deny") list.push_back(arg);
    f["deny"] = list;
  }
  if (auto r = sim::registry_write_world(world); !r) return fail(r.error());
  return 0;
}

int run(const std::vector<std::string>& a) {
  if (a.empty()) return usage();
  // A hive that the simulation would read as empty is not shown as empty,
  // nor replaced by the first change.
  if (auto ok = sim::registry_check_world(); !ok) return fail("registry: " + ok.error());
  const std::string& cmd = a[0];
  if (cmd == "show" && a.size() == 1) {
    std::printf("%s\n", sim::registry_read_world().dump(2).c_str());
    return 0;
  }
  if (cmd == "get" && (a.size() == 2 || a.size() == 3)) return get_value(a[1], a.size() == 3 ? a[2] : "");
  if (cmd == "set" && a.size() == 4) return set_value(a[1], a[2], a[3]);
  if (cmd == "delete" && a.size() == 3) return delete_value(a[1], a[2]);
  if ((cmd == "deny" || cmd == "allow" || cmd == "read-only") && a.size() == 2) return faults(cmd, a[1]);
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  return morvane::tools::guarded_main("registry", [&] { return run({argv + 1, argv + argc}); });
}

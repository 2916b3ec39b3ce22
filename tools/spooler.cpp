// Drives the simulated print spooler of the posix backend:
//   spooler list                       the printers in spooler/printers.json
//   spooler add NAME [options]         adds a printer
//       --connection [--server S]      a connection to a shared printer
//       --dpi N                        resolution (both directions)
//       --fixed WxH                    the driver keeps this paper (mm)
//       --min WxH / --max WxH          limits of custom paper (mm)
//       --default WxH                  the paper of the driver's record (mm)
//       --margins L,T,R,B              unprintable edges (mm)
//       --fail CALL                    a call that fails (repeatable)
//   spooler jobs                       the printed documents and their pages
// The platform folder is $MORVANE_PLATFORM_DIR (see docs/architecture.md).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "guarded_main.h"
#include "platform/sim/spooler_sim.h"

namespace {

using nlohmann::json;
namespace sim = morvane::platform::sim;

int usage() {
  std::fprintf(stderr,
               "usage: spooler list | jobs | add NAME [--connection] [--server S] [--dpi N]\n"
               "       [--fixed WxH] [--min WxH] [--max WxH] [--default WxH]\n"
               "       [--margins L,T,R,B] [--fail CALL]...\n");
  return 2;
}

int fail(const std::string& text) {
  std::fprintf(stderr, "spooler: %s\n", text.c_str());
  return 1;
}

// "58x40" or "1,2,3,4" into numbers; false when it is not that.
bool numbers(const std::string& text, char sep, std::size_t count, json& out) {
  out = json::array();
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t end = i + 1 < count ? text.find(sep, at) : text.size();
    if (end == std::string::npos) return false;
    char* stop = nullptr;
    const std::string part = text.substr(at, end - at);
    const double v = std::strtod(part.c_str(), &stop);
    if (part.empty() || *stop != '\0') return false;
    out.push_back(v);
    at = end + 1;
  }
  return true;
}

int add_printer(const std::vector<std::string>& args) {
  if (args.empty()) return usage();
  json p = {{"name", args[0]}};
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& opt = args[i];
    if (opt == "--connection") {
      p["connection"] = true;
      continue;
    }
    if (i + 1 >= args.size()) return usage();
    const std::string& value = args[++i];
    json pair;
    if (opt == "--server") {
      p["server"] = value;
    } else if (opt == "--dpi") {
      p["dpi"] = std::atoi(value.c_str());
    } else if (opt == "--fixed" && numbers(value, 'x', 2, pair)) {
      p["paper"] = "fixed";
      p["fixed_mm"] = pair;
    } else if ((opt == "--min" || opt == "--max" || opt == "--default") &&
               numbers(value, 'x', 2, pair)) {
      p[opt.substr(2) + "_mm"] = pair;
    } else if (opt == "--margins" && numbers(value, ',', 4, pair)) {
      p["margins_mm"] = pair;
    } else if (opt == "--fail") {
      p["fail"].push_back(value);
    } else {
      return usage();
    }
  }
  if (auto r = sim::spooler_add_printer(p); !r) return fail(r.error());
  std::printf("added %s\n", p.dump().c_str());
  return 0;
}

int list_printers() {
  if (auto ok = sim::spooler_check_config(); !ok) return fail(ok.error());
  const json config = sim::spooler_read_config();
  for (const auto& p : config["printers"]) std::printf("%s\n", p.dump().c_str());
  return 0;
}

// A text member of job.json, or `otherwise` when it has none.
std::string text_of(const json& info, const char* key, const char* otherwise) {
  auto it = info.find(key);
  return it != info.end() && it->is_string() ? it->get<std::string>() : otherwise;
}

// Every readable job; one line for each that is not, and then exit code 1.
int jobs() {
  int code = 0;
  for (const auto& job : sim::spooler_list_jobs()) {
    if (!job.problem.empty()) {
      code = fail("job " + std::to_string(job.number) + ": " + job.problem);
      continue;
    }
    const json& info = job.info;
    auto devmode = info.find("devmode");
    std::printf("%d\t%s\t%s\t%s\n", job.number, text_of(info, "status", "?").c_str(),
                text_of(info, "printer", "").c_str(), devmode != info.end() ? devmode->dump().c_str() : "{}");
    for (const auto& page : job.pages) std::printf("\t%s\n", page.c_str());
  }
  return code;
}

int run(std::vector<std::string> args) {
  if (args.empty()) return usage();
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "list") return list_printers();
  if (command == "jobs") return jobs();
  if (command == "add") return add_printer(args);
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  return morvane::tools::guarded_main("spooler", [&] { return run({argv + 1, argv + argc}); });
}

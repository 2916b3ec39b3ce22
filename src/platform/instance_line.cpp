// The single-instance hand-over line (platform/instance_line.h).
#include "platform/instance_line.h"

#include <nlohmann/json.hpp>

namespace morvane::platform {

std::string instance_line::write(const SecondLaunch& launch) {
  nlohmann::json msg = {{"args", launch.args}, {"cwd", launch.cwd}};
  return msg.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

SecondLaunch instance_line::read(std::string_view line) {
  SecondLaunch launch;
  auto j = nlohmann::json::parse(line, nullptr, false);
  if (!j.is_object()) return launch;
  if (auto args = j.find("args"); args != j.end() && args->is_array())
    for (auto& a : *args)
      if (a.is_string()) launch.args.push_back(a.get<std::string>());
  if (auto cwd = j.find("cwd"); cwd != j.end() && cwd->is_string()) launch.cwd = cwd->get<std::string>();
  return launch;
}

}  // namespace morvane::platform

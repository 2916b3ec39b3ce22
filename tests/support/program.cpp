/*
 * Finds built programs, polls the action log in the platform folder and packs length-prefixed
 * messages. wait_for_action reads the whole log afresh through read_actions on each pass and keeps
 * no position, so a matching line logged before the call counts too.
 */
#include "support/program.h"

#include <sstream>
#include <thread>

#include "support/build_tree.h"
#include "support/test_world.h"

namespace morvane::testing {

std::string built_program(const std::string& name) {
  return binary_dir() + "/" + name + MORVANE_EXECUTABLE_SUFFIX;
}

std::string program_path() { return built_program("morvane"); }

std::vector<nlohmann::json> read_actions(const std::string& platform_dir) {
  std::vector<nlohmann::json> out;
  std::istringstream in(slurp(platform_dir + "/actions.log"));
  for (std::string line; std::getline(in, line);) {
    // With exceptions turned off, a line that does not parse, such as one still being written,
    // comes back discarded; a later poll can read it whole.
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_discarded()) out.push_back(j);
  }
  return out;
}

bool wait_for_action(const std::string& platform_dir, const nlohmann::json& fields, std::chrono::milliseconds limit,
                     std::chrono::milliseconds poll) {
  auto end = std::chrono::steady_clock::now() + limit;
  // The log is read before the clock is checked, so even a zero limit gets one look.
  do {
    for (const auto& a : read_actions(platform_dir)) {
      bool all = true;
      for (auto it = fields.begin(); it != fields.end(); ++it)
        if (!a.contains(it.key()) || a[it.key()] != it.value()) all = false;
      if (all) return true;
    }
    std::this_thread::sleep_for(poll);
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

std::string native_frame(const std::string& body) {
  std::string out(4, '\0');
  auto n = static_cast<std::uint32_t>(body.size());
  // Lowest byte first: a body of 258 bytes gets the prefix 02 01 00 00.
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return out + body;
}

std::vector<std::string> native_unframe(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos + 4 <= bytes.size()) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
      n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[pos + static_cast<std::size_t>(i)])) << (8 * i);
    pos += 4;
    // substr stops at the end of the bytes, so a length beyond them yields the short tail, and the
    // step past it ends the loop.
    out.push_back(bytes.substr(pos, n));
    pos += n;
  }
  return out;
}

}  // namespace morvane::testing

/*
 * Shares a url and its token through the JSON file bridge.json in the world folder. Publishing
 * writes the whole text to an owner-only .tmp file beside it and then renames that onto the real
 * name, so a reader finds either the former file or the complete new one. Withdrawing deletes the
 * file, and reading accepts it only when both values are strings.
 */
#include "platform/bridge_address.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/fs.h"
#include "platform/posix/os_error.h"
#include "platform/posix/unique_fd.h"
#include "platform/posix/world.h"

namespace morvane::platform {

namespace {

std::string bridge_file() { return posix::world_path("bridge.json"); }

// Created owner-only from the start: the token must never be readable by
// another user, not even for a moment.
std::expected<void, std::string> write_private(const std::string& path, std::string_view bytes) {
  // Reads errno at the time of the call, so it must directly follow the call that failed.
  auto failed = [&] { return std::unexpected(path + ": " + std::strerror(errno)); };
  posix::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return failed();
  ::fchmod(fd.get(), 0600);
  while (!bytes.empty()) {
    // A write may take fewer bytes than asked: of 100 with 60 taken, the next round sends the last
    // 40.
    ssize_t n = posix::retry_on_eintr([&] { return ::write(fd.get(), bytes.data(), bytes.size()); });
    if (n <= 0) return failed();
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> publish_bridge(const BridgeAddress& address) {
  std::string path = bridge_file(), tmp = path + ".tmp";
  ::unlink(tmp.c_str());
  auto text = nlohmann::json{{"url", address.url}, {"token", address.token}}.dump() + "\n";
  if (auto r = write_private(tmp, text); !r) return r;
  if (::rename(tmp.c_str(), path.c_str()) != 0) return std::unexpected(path + ": " + std::strerror(errno));
  return {};
}

void withdraw_bridge() { ::unlink(bridge_file().c_str()); }

std::expected<BridgeAddress, std::string> read_published_bridge() {
  std::string path = bridge_file();
  auto text = read_file(path);
  if (!text) return std::unexpected(path + ": " + text.error().text());
  // With exceptions off, malformed JSON gives a discarded value, which is_object() refuses below.
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object() || !j.contains("url") || !j["url"].is_string() || !j.contains("token") ||
      !j["token"].is_string())
    return std::unexpected(path + ": not a bridge address");
  return BridgeAddress{j["url"].get<std::string>(), j["token"].get<std::string>()};
}

}  // namespace morvane::platform

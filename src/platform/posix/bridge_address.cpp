#include "platform/bridge_address.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/fs.h"
#include "platform/posix/world.h"

namespace morvane::platform {

namespace {

std::string bridge_file() { return posix::world_path("bridge.json"); }

// Created owner-only from the start: the token must never be readable by
// another user, not even for a moment.
std::expected<void, std::string> write_private(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(path + ": " + std::strerror(errno));
  ::fchmod(fd, 0600);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string why = std::strerror(errno);
      ::close(fd);
      return std::unexpected(path + ": " + why);
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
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
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object() || !j.contains("url") || !j["url"].is_string() || !j.contains("token") ||
      !j["token"].is_string())
    return std::unexpected(path + ": not a bridge address");
  return BridgeAddress{j["url"].get<std::string>(), j["token"].get<std::string>()};
}

}  // namespace morvane::platform

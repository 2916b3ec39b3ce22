// The native-messaging host's framing: the input is what the browser writes
// to standard input, read frame by frame until it ends or is refused. No
// program runs, so every well-formed request is answered "app_not_running".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "ozon/native_host.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The pipe the relay tries lives under the platform folder: a private one.
  static std::string dir = (std::filesystem::temp_directory_path() / "morvane-fuzz-host").string();
  std::filesystem::create_directories(dir);
  setenv("MORVANE_PLATFORM_DIR", dir.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string output;
  morvane::NativeHostIo io{
      [&](std::size_t n) -> morvane::platform::OsResult<std::string> {
        std::string chunk(input.substr(0, n));
        input.remove_prefix(chunk.size());
        return chunk;
      },
      [&](std::string_view bytes) -> morvane::platform::OsResult<void> {
        output += bytes;
        return {};
      },
  };
  int code = morvane::native_host_serve(io);
  if (code != 0 && code != 2 && code != 3) std::abort();
  return 0;
}

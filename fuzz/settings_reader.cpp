// settings.json as the start-up reads it: any bytes give settings or an
// error text, and settings that read back the same after a save.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto settings = morvane::settings_from_text(text);
  if (!settings) return 0;
  // What a save writes must read back as the same record.
  auto again = morvane::settings_from_text(morvane::settings_file_text(*settings));
  if (!again || !(*again == *settings)) std::abort();
  return 0;
}

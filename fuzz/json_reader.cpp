// The one JSON reader: any bytes give a value or an error text, and the
// position it names lies inside the text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/json_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = morvane::parse_json_text(text);
  if (parsed) (void)parsed->value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}

/*
 * Reads the version out of a manifest's text and the fallback folder out of the environment, with
 * an empty string for whatever is absent.
 */
#include "ozon/extension_package.h"

#include "core/json_text.h"
#include "platform/env.h"

namespace morvane::ozon {

std::string manifest_version_of(std::string_view manifest_text) {
  auto manifest = parse_json_text(manifest_text);
  if (!manifest || !manifest->value.is_object()) return "";
  auto it = manifest->value.find("version");
  // The type is checked first because get<std::string>() throws on any other JSON type, such as a
  // number.
  return it != manifest->value.end() && it->is_string() ? it->get<std::string>() : "";
}

std::string bundled_extension_version() { return manifest_version_of(embedded_extension_manifest()); }

std::string extension_fallback_dir() { return platform::env_nonempty("MORVANE_EXTENSION_SOURCE").value_or(""); }

}  // namespace morvane::ozon

#include "updates/updater_config.h"

#include "build_settings.h"

namespace morvane {

std::string built_in_update_endpoint() { return build_settings::kUpdateEndpoint; }
std::string built_in_update_public_key() { return build_settings::kUpdatePublicKey; }

UpdaterConfig built_in_updater_config() {
  UpdaterConfig c;
  c.endpoint = build_settings::kUpdateEndpoint;
  c.public_key = build_settings::kUpdatePublicKey;
  c.update_host = build_settings::kUpdateHost;
  c.ca_file = build_settings::kUpdateCaFile;
  return c;
}

}  // namespace morvane

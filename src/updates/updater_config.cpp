/*
 * Fills four fields from the build's settings and leaves the version, limits and times at their
 * UpdaterConfig defaults.
 */
#include "updates/updater_config.h"

#include "build_settings.h"

namespace morvane {

UpdaterConfig built_in_updater_config() {
  UpdaterConfig c;
  c.endpoint = build_settings::kUpdateEndpoint;
  c.public_key = build_settings::kUpdatePublicKey;
  c.update_host = build_settings::kUpdateHost;
  c.trust_anchor = build_settings::kUpdateTrustAnchor;
  return c;
}

}  // namespace morvane

#include "ozon/host_registry_keys.h"
namespace morvane::ozon {
std::expected<void, std::string> register_browser_keys(const std::string&) { return {}; }
}

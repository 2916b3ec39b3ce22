// Every GET no other route names (bridge/bridge_routes.h): the embedded front
// end, resolved as AssetProvider does, with its Content-Type, the page's
// security policy (bridge/content_policy.h) and, for a client that takes
// brotli, the stored bytes as they are.
#pragma once

#include <httplib.h>

#include <memory>
#include <string_view>

#include "bridge/asset_provider.h"

namespace morvane::bridge {

// `assets` may be empty (no pages: every path is not found); `origin` is the
// bridge's own ("http://127.0.0.1:PORT"), which the policy lets the page reach.
void serve_page(const std::shared_ptr<const AssetProvider>& assets, std::string_view origin,
                const httplib::Request& req, httplib::Response& res);

}  // namespace morvane::bridge

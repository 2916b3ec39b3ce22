// The updater settings of a default build: a host under a reserved test
// domain, a minisign key nobody can sign for, the system's roots, and the
// limits and times the program is specified with.
#include <sodium.h>

#include <gtest/gtest.h>

#include "bridge/embedded_asset.h"
#include "shell/app_context.h"
#include "updates/updater_config.h"

namespace morvane {
namespace {

std::string decode(const std::string& b64) {
  std::string out(b64.size(), '\0');
  std::size_t len = 0;
  if (sodium_init() < 0 || sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), b64.data(),
                                            b64.size(), nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return {};
  out.resize(len);
  return out;
}

TEST(UpdateDefaults, TheDefaultBuildTrustsNoTestKeyOrCa) {
  UpdaterConfig c = built_in_updater_config();
  EXPECT_EQ(c.endpoint,
            "https://mrvn.test/api/morvane/update?current={{current_version}}&target={{target}}&arch={{arch}}");
  EXPECT_EQ(c.update_host, "mrvn.test");
  EXPECT_EQ(c.update_host.size(), 9u);
  EXPECT_EQ(c.trust_anchor, "");
  ASSERT_EQ(c.public_key.size(), 152u);
  std::string file = decode(c.public_key);
  EXPECT_TRUE(file.starts_with("untrusted comment: minisign public key ")) << file;

  EXPECT_EQ(c.current_version, "2.1.2");
  EXPECT_EQ(c.size_limit, 262'144'000u);
  EXPECT_EQ(c.check_deadline, std::chrono::seconds(10));
  EXPECT_EQ(c.check_timeout, std::chrono::seconds(20));
  EXPECT_EQ(c.download_timeout, std::chrono::seconds(600));
  EXPECT_EQ(c.check_interval, std::chrono::seconds(1800));
  EXPECT_EQ(c.install_queue_wait, std::chrono::seconds(60));
  EXPECT_EQ(c.install_queue_poll, std::chrono::milliseconds(200));
  EXPECT_EQ(c.manifest_limit, 1'048'576u);

  auto ctx = shell::build_app_context(bridge::AssetTable{});
  EXPECT_EQ(ctx.update_endpoint, c.endpoint);
  EXPECT_EQ(ctx.update_public_key, c.public_key);
}

}  // namespace
}  // namespace morvane

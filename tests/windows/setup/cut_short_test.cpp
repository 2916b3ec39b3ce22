// The vendor declares the offered setup program's whole length and the
// connection ends after half of it (with_vendor --cut-short): WinHTTP reports
// the early end as the body's end, and the program calls it what it is, a
// download that broke off, not a signature that did not match; nothing is
// saved or installed, and the program the user has runs on.
#include <gtest/gtest.h>

#include "core/product.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/harness.h"
#include "setup_fixture.h"
#include "support/eventually.h"
#include "support/wait_limits.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(WindowsSetup, ADownloadCutShortIsATransferFailureAndInstallsNothing) {
  auto endpoint = platform::env_nonempty("MORVANE_TEST_UPDATE_ENDPOINT");
  ASSERT_TRUE(endpoint) << "the test vendor runs beside this test (with_vendor --cut-short)";
  platform::env_set("MORVANE_UPDATE_URL", *endpoint);
  ASSERT_EQ(run_setup(update_test_setup(), "/S"), std::optional<std::uint32_t>(0));
  const auto installed = files_below(default_install_dir());

  start_from_shortcut();
  take_page();
  // The check at start found the offer and started the download.
  nlohmann::json update;
  ASSERT_TRUE(eventually(
      [&] {
        update = state_field("update");
        return update.is_object() && update.value("phase", "") == "error";
      },
      wait_limit(120s), 200ms))
      << update.dump();
  EXPECT_EQ(update["version"], MORVANE_OFFERED_VERSION);
  EXPECT_EQ(update["ready"], false);
  EXPECT_EQ(update.value("error", ""), "Загрузка или проверка подписи не удалась: Ответ сервера localhost оборвался");
  EXPECT_FALSE(platform::file_attributes(data_dir() + "\\update-" MORVANE_OFFERED_VERSION ".bin"))
      << "a broken download was kept";
  const nlohmann::json install = invoke("install_update");
  EXPECT_EQ(install.value("err", nlohmann::json()), "Обновление ещё скачивается") << install.dump();
  EXPECT_EQ(files_below(default_install_dir()), installed);
  EXPECT_EQ(uninstall_value("DisplayVersion"), std::optional<std::string>(product::kVersion));
}

}  // namespace
}  // namespace morvane::testing

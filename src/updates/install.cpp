// The installation: stop the scanner, let the print queue run empty, verify
// the download again and hand over to the installer, which starts this
// program again; every failure restores the download and the scanner.
#include <thread>

#include "platform/fs.h"
#include "platform/process.h"
#include "platform/shell_execute.h"
#include "updates/installer.h"
#include "updates/minisign.h"
#include "updates/updater.h"

namespace morvane {

namespace {

constexpr const char* kNoUpdate = "Обновлений нет";
constexpr const char* kQueueBusy =
    "Принтер не закончил очередь за 60 секунд. Обновление отменено, задания сохранены";
constexpr const char* kStillDownloading = "Обновление ещё скачивается";
constexpr const char* kInstallPrefix = "Не удалось установить обновление: ";

}  // namespace

// Polls the queue counter until it is 0 or the window that began at t0 ends.
std::expected<void, std::string> Updater::wait_for_queue(Core& core, platform::MonoTime t0) {
  while (core.queue_len.load() != 0 && platform::mono_now() - t0 < config_.install_queue_wait)
    std::this_thread::sleep_for(config_.install_queue_poll);
  if (core.queue_len.load() != 0) return std::unexpected(kQueueBusy);
  return {};
}

// The updater component's part: the installer's kind, its own copy in a
// folder made for this attempt, the last look at the queue, the clean-up and
// the start. Returns only on failure.
std::expected<void, std::string> Updater::start_installer(const FoundUpdate& found, std::string bytes, Core& core,
                                                          platform::MonoTime t0, const InstallHooks& hooks) {
  auto installer = read_installer(std::move(bytes), config_.size_limit);
  if (!installer) return std::unexpected(kInstallPrefix + installer.error());
  auto dir = platform::create_private_temp_dir("morvane-update-");
  if (!dir) return std::unexpected(kInstallPrefix + dir.error().text());
  bool package = installer->kind == InstallerKind::package;
  std::string file = platform::path_join(*dir, "morvane-" + found.version + (package ? "-setup.msi" : "-setup.exe"));
  if (auto w = platform::write_file_durable(file, installer->bytes); !w)
    return std::unexpected(kInstallPrefix + w.error().text());

  // Jobs accepted while the file was read and verified must not die with
  // this process.
  if (auto idle = wait_for_queue(core, t0); !idle) return idle;

  std::string program = package ? msiexec_path() : file;
  std::string parameters =
      package ? package_parameters(file, hooks.current_args) : setup_program_parameters(hooks.current_args);
  if (hooks.cleanup_before_exit) hooks.cleanup_before_exit();
  std::intptr_t code = platform::shell_execute_open(program, parameters);
  if (code > 32) {
    if (hooks.end_program) hooks.end_program();
    platform::exit_process(0);
  }
  auto text = platform::shell_execute_error_text(code);
  return std::unexpected(kInstallPrefix + text.value_or("ShellExecuteW failed with code " + std::to_string(code)));
}

std::expected<void, std::string> Updater::install_update(Core& core, const InstallHooks& hooks) {
  if (!core.update.update([](const std::optional<UpdateInfo>& update) { return update.has_value(); }))
    return std::unexpected(kNoUpdate);
  if (hooks.stop_scanner) hooks.stop_scanner();
  const platform::MonoTime t0 = platform::mono_now();

  auto attempt = [&]() -> std::expected<void, std::string> {
    if (auto idle = wait_for_queue(core, t0); !idle) return idle;
    std::optional<DownloadedUpdate> record = take(downloaded_);
    if (!record) return std::unexpected(kStillDownloading);
    auto failed = [&](std::string text) {
      store(downloaded_, std::move(record));
      return std::unexpected(std::move(text));
    };
    auto bytes = platform::read_file_at_most(record->path, config_.size_limit + 1);
    if (!bytes) return failed("Не удалось открыть скачанное обновление: " + bytes.error().text());
    if (bytes->size() > config_.size_limit) return failed(kUpdateTooLarge);
    const FoundUpdate& found = record->update;
    if (auto ok = verify_minisign(*bytes, found.signature, config_.public_key, found.version); !ok)
      return failed(kInstallPrefix + ok.error());
    auto started = start_installer(found, std::move(*bytes), core, t0, hooks);
    return failed(started.error());
  };

  auto result = attempt();
  if (core.settings_copy().background && hooks.start_scanner) hooks.start_scanner();
  return result;
}

}  // namespace morvane

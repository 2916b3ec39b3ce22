// The updater: one check against the vendor service, the background download
// with its signature test, and the installation. It keeps the process-wide
// slots shared by checks, the download and the installation:
//   offered   - the newest found release no download has taken yet;
//   downloaded - a verified download waiting to be installed;
//   download running - at most one download at a time.
// Each slot is locked alone, only for a take, a store or a comparison, never
// across a wait.
#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/core.h"
#include "updates/found_update.h"
#include "core/update_info.h"
#include "updates/updater_config.h"

namespace morvane {

// A verified download and the file that holds it.
struct DownloadedUpdate {
  FoundUpdate update;
  std::string path;
};

// Runs a task in the background (the shell's task pool, or a thread).
using TaskRunner = std::function<void(std::function<void()>)>;
// A detached thread per task.
TaskRunner thread_task_runner();

// What the installation needs from the rest of the program.
struct InstallHooks {
  std::function<void()> stop_scanner;
  std::function<void()> start_scanner;
  // The shell's clean-up before the process ends; it leaves a working
  // program behind, since the start may still fail.
  std::function<void()> cleanup_before_exit;
  // Ends the program once the installer runs, as the tray's "Выход" does
  // (its icon leaves the notification area with it); it need not return.
  // Unset, or should it return, the process ends at once with code 0.
  std::function<void()> end_program;
  // The arguments this process was started with, without the program path.
  std::vector<std::string> current_args;
};

class Updater : public std::enable_shared_from_this<Updater> {
 public:
  Updater(UpdaterConfig config, TaskRunner runner = thread_task_runner());

  const UpdaterConfig& config() const { return config_; }

  // What a successful check's caller does with the result (store it in
  // Core.update, send "update"); it runs before a download starts, so the
  // download's outcome always comes after it.
  using Publish = std::function<void(const std::optional<UpdateInfo>&)>;

  // One check. None: no newer version. Starts the download of a newly found
  // version in the background without waiting for it.
  std::expected<std::optional<UpdateInfo>, std::string> check_for_update(const std::shared_ptr<Core>& core,
                                                                         const Publish& publish = {});

  // The background download started by a check (public for tests).
  void download_update(const std::shared_ptr<Core>& core, UpdateInfo info);

  // Installs the verified download; on success the process has ended.
  std::expected<void, std::string> install_update(Core& core, const InstallHooks& hooks);

  // Views of the slots for tests and diagnostics.
  std::optional<std::string> offered_version() const;
  std::optional<std::string> downloaded_version() const;
  std::optional<std::string> downloaded_path() const;
  bool download_running() const { return download_running_.load(); }

 private:
  std::expected<std::optional<FoundUpdate>, std::string> fetch_release(const std::string& endpoint);
  std::expected<std::string, std::string> fetch_file(const FoundUpdate& found, const std::shared_ptr<Core>& core);
  std::expected<std::string, std::string> save_file(const FoundUpdate& found, const std::string& bytes);
  std::expected<void, std::string> wait_for_queue(Core& core, platform::MonoTime t0);
  std::expected<void, std::string> start_installer(const FoundUpdate& found, std::string bytes, Core& core,
                                                   platform::MonoTime t0, const InstallHooks& hooks);

  // A slot's whole content out, or in; the lock is held for nothing else.
  template <class T>
  static std::optional<T> take(Guarded<std::optional<T>>& slot) {
    std::lock_guard lock(slot.mutex);
    return std::exchange(slot.value, std::nullopt);
  }
  template <class T>
  static void store(Guarded<std::optional<T>>& slot, std::type_identity_t<std::optional<T>> value) {
    std::lock_guard lock(slot.mutex);
    slot.value = std::move(value);
  }

  UpdaterConfig config_;
  TaskRunner runner_;
  Guarded<std::optional<FoundUpdate>> offered_;
  Guarded<std::optional<DownloadedUpdate>> downloaded_;
  std::atomic<bool> download_running_{false};
};

}  // namespace morvane

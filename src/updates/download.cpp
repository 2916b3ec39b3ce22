// The background download: the address test, the bounded transfer with its
// progress events, the signature test, the file in the data folder, and the
// outcome in the slots and one "update" event.
#include "core/data_dir.h"
#include "platform/fs.h"
#include "updates/http_failure.h"
#include "updates/minisign.h"
#include "updates/updater.h"

namespace morvane {

namespace {

constexpr const char* kDownloadPrefix = "Загрузка или проверка подписи не удалась: ";
constexpr const char* kBadAddress = "Сервер предложил недопустимый адрес обновления";

}  // namespace

std::expected<std::string, std::string> Updater::fetch_file(const FoundUpdate& found,
                                                            const std::shared_ptr<Core>& core) {
  const platform::Url& url = found.download_url;
  // A user name before the vendor's host would be sent to it, or would make
  // another host read as the vendor's ("https://vendor@other/").
  if (url.scheme() != "https" || url.host().empty() || url.host() != config_.update_host || url.has_userinfo())
    return std::unexpected(kBadAddress);

  platform::HttpRequest request;
  request.timeout = config_.download_timeout;
  request.trust_anchor = config_.trust_anchor;
  request.body_limit = config_.size_limit;
  request.success_only = true;
  std::string buffer;
  std::uint64_t total = 0;
  platform::HttpHandlers handlers;
  handlers.on_head = [&](const platform::HttpHead& head) {
    total = head.content_length.value_or(0);
    buffer.reserve(static_cast<std::size_t>(std::min(total, config_.size_limit)));
    return true;
  };
  handlers.on_chunk = [&](std::string_view chunk) {
    buffer.append(chunk);
    core->emit("update-progress", nlohmann::ordered_json{{"done", buffer.size()}, {"total", total}});
    return true;
  };
  if (auto done = platform::http_get(url, request, handlers); !done)
    return std::unexpected(download_failure_text(done.error()));

  if (auto ok = verify_minisign(buffer, found.signature, config_.public_key, found.version); !ok)
    return std::unexpected("Подпись обновления не совпала: " + ok.error());
  return buffer;
}

std::expected<std::string, std::string> Updater::save_file(const FoundUpdate& found, const std::string& bytes) {
  const std::string dir = app_data_dir();
  const std::string path = platform::path_join(dir, "update-" + found.version + ".bin");
  auto fail = [](const platform::OsError& e) { return std::unexpected("Не удалось сохранить обновление: " + e.text()); };
  if (auto r = platform::create_dirs(dir); !r) return fail(r.error());
  // An older file of the same version is replaced in the one move, never
  // removed first: a failure leaves it whole.
  const platform::ReplaceOptions options{.durable = true, .temporary = platform::path_with_extension(path, "tmp")};
  if (auto r = platform::write_file_replacing(path, bytes, options); !r) return fail(r.error().error);
  return path;
}

void Updater::download_update(const std::shared_ptr<Core>& core, UpdateInfo info) {
  std::optional<FoundUpdate> taken = take(offered_);
  if (!taken) {
    download_running_.store(false);
    return;
  }

  // A saving failure stands alone, without the download prefix.
  std::optional<std::string> failure;
  std::string path;
  if (auto file = fetch_file(*taken, core); !file) {
    failure = kDownloadPrefix + file.error();
  } else if (auto saved = save_file(*taken, *file); !saved) {
    failure = saved.error();
  } else {
    path = *saved;
  }

  if (failure) {
    info.phase = "error";
    info.error = *failure;
    store(offered_, std::move(taken));
  } else {
    info.ready = true;
    info.phase = "ready";
    store(downloaded_, DownloadedUpdate{std::move(*taken), path});
  }

  // The snapshot must not fall back to "downloading" after this event (the
  // front end reloads it often): the stored state of this version learns the
  // outcome too.
  core->update.update([&](std::optional<UpdateInfo>& stored) {
    if (!stored || stored->version != info.version) return;
    stored->ready = info.ready;
    stored->phase = info.phase;
    stored->error = info.error;
  });
  core->emit("update", serialize_update_info(&info));
  download_running_.store(false);
}

}  // namespace morvane

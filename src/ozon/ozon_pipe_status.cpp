/*
 * Builds the Ozon page's statuses for the extension pipe and puts them up or takes them down. A
 * failure is stored under "ozon" by show_ozon_pipe_unavailable; clear_ozon_pipe_unavailable later
 * removes it, recognising it by its title. The two titles are therefore both shown text and the
 * mark that links the two functions.
 */
#include "ozon/ozon_pipe_status.h"

#include "core/product.h"

namespace morvane {

namespace {

constexpr const char* kTakenTitle = "Канал расширения занят другой программой";
constexpr const char* kNotMadeTitle = "Канал расширения не создан";

}  // namespace

MarketplaceStatus ozon_waiting_status() {
  return make_status("ready", "Ожидание расширения…",
                     std::string("Откройте ") + product::kOzonWebApp +
                         " в браузере с расширением — номер ячейки напечатается при приёмке");
}

// The doubled backslashes are C++ escapes: the name "demo" gives \\.\pipe\demo.
std::string ozon_pipe_path(const std::string& name) { return "\\\\.\\pipe\\" + name; }

MarketplaceStatus ozon_pipe_unavailable_status(const std::string& name, const platform::OsError& failure) {
  const std::string pipe = ozon_pipe_path(name);
  if (failure.busy)
    return make_status("error", kTakenTitle,
                       "Канал " + pipe + " открыт другой программой (например, другой копией «" + product::kTitle +
                           "»), и приёмки Ozon до этой программы не доходят. Закройте ту программу — канал "
                           "займётся сам");
  return make_status("error", kNotMadeTitle,
                     "Не удалось создать канал " + pipe + ": " + failure.text() +
                         ". Приёмки Ozon не доходят до программы; она пробует снова");
}

void show_ozon_pipe_unavailable(Core& core, const std::string& name, const platform::OsError& failure) {
  set_status(core, "ozon", ozon_pipe_unavailable_status(name, failure));
}

void clear_ozon_pipe_unavailable(Core& core) {
  const bool cleared = core.status.update([](std::map<std::string, MarketplaceStatus>& statuses) {
    auto it = statuses.find("ozon");
    // Only a status with one of the two pipe titles is erased, so another "ozon" status set in the
    // meantime stays.
    if (it == statuses.end() || (it->second.title != kTakenTitle && it->second.title != kNotMadeTitle)) return false;
    statuses.erase(it);
    return true;
  });
  // The waiting status is only sent, not stored: the map has no "ozon" entry after the erase.
  if (cleared) core.emit("status", status_event_payload("ozon", ozon_waiting_status()));
}

}  // namespace morvane

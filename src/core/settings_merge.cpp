// A change of the settings laid onto another record (settings.h).
#include <set>

#include "core/settings.h"

namespace morvane {

Settings settings_with_change(const Settings& base, const Settings& before, const Settings& after) {
  const Json was = settings_to_json(before);
  const Json now = settings_to_json(after);
  Json merged = settings_to_json(base);
  std::set<std::string> keys;
  for (const auto& [k, v] : was.items()) keys.insert(k);
  for (const auto& [k, v] : now.items()) keys.insert(k);
  for (const auto& k : keys) {
    const bool in_now = now.contains(k);
    if (in_now == was.contains(k) && (!in_now || now[k] == was[k])) continue;
    if (in_now)
      merged[k] = now[k];
    else
      merged.erase(k);
  }
  // Every value comes from a record, so the object reads back whole.
  auto out = settings_from_json(merged);
  return out ? std::move(*out) : after;
}

}  // namespace morvane

/*
 * Reads the release manifest and decides whether it offers something newer than the running
 * version. The JSON is parsed once, checked for repeated members, and then every field the updater
 * uses is validated before the versions are compared, so a malformed manifest is an error even
 * when its version is old. Downloads are described either per platform under "platforms" or by one
 * "url" and "signature" at the top level. An empty optional means that there is nothing newer.
 */
#include "updates/manifest.h"

#include <algorithm>

#include "core/json_text.h"
#include "updates/rfc3339.h"

namespace morvane {

namespace {

using json = nlohmann::json;

// The last step of a JSON pointer, unescaped: the key itself.
std::string last_key(std::string_view pointer) {
  // A slash inside a key is written "~1" in a pointer, so the last "/" always begins the last
  // step. Without any slash, rfind gives npos, adding 1 wraps it to 0, and the whole text is used.
  std::string_view step = pointer.substr(pointer.rfind('/') + 1);
  std::string key;
  for (std::size_t i = 0; i < step.size(); ++i) {
    if (step[i] == '~' && i + 1 < step.size()) {
      // One pass decodes each escape once: "a~1b" becomes "a/b", and "~01" becomes "~1", not "/".
      key += step[++i] == '1' ? '/' : '~';
    } else {
      key += step[i];
    }
  }
  return key;
}

// No key may be given twice, at any depth and whether or not the updater
// reads it: two values of one member are two answers, and the program must
// not pick one ("mandatory" twice, two download addresses for one platform).
// "version" and "name" are one member: "name" is accepted in its place.
std::expected<void, std::string> no_member_twice(const ParsedJson& parsed) {
  const auto& keys = parsed.top_keys;
  // The two names are counted together, so a manifest with one "version" and one "name" fails
  // although neither key is repeated.
  if (std::ranges::count(keys, "version") + std::ranges::count(keys, "name") > 1)
    return std::unexpected("duplicate field `version`");
  if (!parsed.repeated_keys.empty())
    return std::unexpected("duplicate field `" + last_key(parsed.repeated_keys.front()) + "`");
  return {};
}

std::expected<std::string, std::string> text_member(const json& obj, const char* name) {
  // at() throws when the key is absent, so callers test contains() first. A null is refused here
  // as not being a string; callers that allow null test for it before calling.
  const auto& v = obj.at(name);
  if (!v.is_string()) return std::unexpected(std::string("invalid type for `") + name + "`, expected a string");
  return v.get<std::string>();
}

struct Entry {
  platform::Url url;
  std::string signature;
};

// The two texts for a missing member are parameters because the two manifest layouts word them
// differently. Presence of both members is tested before the type of either.
std::expected<Entry, std::string> read_entry(const json& obj, const char* missing_url, const char* missing_signature) {
  if (!obj.contains("url")) return std::unexpected(missing_url);
  if (!obj.contains("signature")) return std::unexpected(missing_signature);
  auto url_text = text_member(obj, "url");
  if (!url_text) return std::unexpected(url_text.error());
  auto signature = text_member(obj, "signature");
  if (!signature) return std::unexpected(signature.error());
  // User information is part of a URL; the download's address test refuses it.
  auto url = platform::parse_url(*url_text, platform::Userinfo::kept);
  if (!url) return std::unexpected(url.error());
  return Entry{std::move(*url), std::move(*signature)};
}

}  // namespace

std::expected<std::optional<FoundUpdate>, std::string> read_release_manifest(std::string_view body,
                                                                             const SemVer& current) {
  JsonReadOptions options;
  options.top_keys = true;
  options.repeated_keys = true;
  auto parsed = parse_json_text(body, options);
  if (!parsed) return std::unexpected(parsed.error());
  const json& m = parsed->value;
  if (!m.is_object()) return std::unexpected("the release JSON is not an object");
  if (auto r = no_member_twice(*parsed); !r) return std::unexpected(r.error());

  const char* version_key = m.contains("version") ? "version" : (m.contains("name") ? "name" : nullptr);
  if (!version_key) return std::unexpected("missing field `version`");
  auto version_text = text_member(m, version_key);
  if (!version_text) return std::unexpected(version_text.error());
  auto version = parse_semver(strip_leading_v(*version_text));
  if (!version) return std::unexpected(version.error());

  FoundUpdate found;
  // The canonical text is stored, not the manifest's own: "v1.4.0" becomes "1.4.0". The slots
  // compare it and save_file puts it in a file name.
  found.version = version->text();
  // contains() must come first, since operator[] on a const object has no defined result for a
  // missing key.
  if (m.contains("notes") && !m["notes"].is_null()) {
    auto notes = text_member(m, "notes");
    if (!notes) return std::unexpected(notes.error());
    found.notes = *notes;
  }
  if (m.contains("pub_date") && !m["pub_date"].is_null()) {
    auto date = text_member(m, "pub_date");
    if (!date) return std::unexpected(date.error());
    if (auto ok = check_rfc3339(*date); !ok) return std::unexpected("invalid value for `pub_date`: " + ok.error());
    found.pub_date = *date;
  }

  // Every entry must be usable, whichever is chosen later.
  std::optional<Entry> chosen;
  if (m.contains("platforms")) {
    const json& platforms = m["platforms"];
    if (!platforms.is_object()) return std::unexpected("invalid type for `platforms`, expected an object");
    for (const auto& [key, value] : platforms.items()) {
      if (!value.is_object()) return std::unexpected("invalid type for platform `" + key + "`, expected an object");
      auto entry = read_entry(value, "missing field `url`", "missing field `signature`");
      if (!entry) return std::unexpected(entry.error());
    }
    // Coming after the loop, this lets no bad entry through unnoticed; coming before the choice,
    // it spares a program that is up to date an error about a missing platform. An equal version
    // compares as 0 and counts as nothing new.
    if (compare_semver(*version, current) <= 0) return std::optional<FoundUpdate>();
    // The first key present wins, so "windows-x86_64-nsis" is taken even when "windows-x86_64" is
    // there too.
    for (const char* key : kPlatformKeys) {
      if (!platforms.contains(key)) continue;
      // The result is used without a test because the loop above has already read this same entry
      // successfully, so the empty texts are never shown.
      chosen = *read_entry(platforms[key], "", "");
      break;
    }
    if (!chosen)
      return std::unexpected(std::string("None of the fallback platforms `[\"") + kPlatformKeys[0] + "\", \"" +
                             kPlatformKeys[1] + "\"]` were found in the response `platforms` object");
  } else {
    auto entry = read_entry(m, "the `url` field was not set on the updater response",
                            "the `signature` field was not set on the updater response");
    if (!entry) return std::unexpected(entry.error());
    if (compare_semver(*version, current) <= 0) return std::optional<FoundUpdate>();
    chosen = std::move(*entry);
  }
  found.download_url = std::move(chosen->url);
  found.signature = std::move(chosen->signature);
  // get<bool>() throws for a value that is not a boolean, hence the test before it; "mandatory": 1
  // gives false.
  found.mandatory = m.contains("mandatory") && m["mandatory"].is_boolean() && m["mandatory"].get<bool>();
  return std::optional<FoundUpdate>(std::move(found));
}

}  // namespace morvane

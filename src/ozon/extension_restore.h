// Restoring the extension's files for the user: the shipped folder
// "ozon-extension" copied to the Desktop, from where the user loads the
// unpacked extension into the browser.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs.h"

namespace morvane::ozon {

inline constexpr const char* kExtensionFilesMissing =
    "Встроенные файлы расширения не найдены — переустановите программу";
inline constexpr const char* kExtensionCopyFailed = "Не удалось скопировать расширение: ";

// Copies the tree: creates `to` with its missing parents, then each entry in
// listing order: real folders recursively, everything else (files, and links
// of any kind, which are never entered) with the system's file copy, which
// replaces a file of that name. Files already in `to` stay. The first failure
// ends the copy; what was copied before it stays.
platform::OsResult<void> copy_dir_recursive(std::string_view from, std::string_view to);

// The folder "ozon-extension" to copy: the resource folder's when it holds
// manifest.json, else the fallback folder's; none when neither does.
std::optional<std::string> extension_source(const std::optional<std::string>& resource_dir,
                                            std::string_view fallback_dir);

// The Desktop: the Shell Folders value "Desktop", else %USERPROFILE%\Desktop,
// else the relative folder "Desktop".
std::string desktop_dir();

// The command's work: copies the extension to Desktop\ozon-extension, opens
// that folder for the user and answers its path, or one of the two error
// texts above (the second followed by the system's text).
std::expected<std::string, std::string> restore_extension(const std::optional<std::string>& resource_dir,
                                                          std::string_view fallback_dir);

}  // namespace morvane::ozon

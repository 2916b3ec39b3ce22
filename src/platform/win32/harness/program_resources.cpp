// win32/harness/program_resources.h: LoadLibraryExW (LOAD_LIBRARY_AS_DATAFILE |
// LOAD_LIBRARY_AS_IMAGE_RESOURCE), FindResourceW, LoadResource, SizeofResource,
// GetFileVersionInfoW and VerQueryValueW (version.lib).
#include "platform/win32/harness/program_resources.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/win32/icon_picture.h"
#include "platform/win32/wide.h"

namespace morvane::platform::win32 {

namespace {

// Opens a program file as data and gathers its icon images, manifest and version details into one
// ProgramResources. read_program_resources holds the module while icon_group and the manifest
// lookup copy bytes out of it, both by way of resource; version_info then goes back to the file by
// its path and fills the same result. The steps run in the order icon group, manifest, version,
// and the first that fails ends the read with its message, so a partly filled result does not
// reach the caller.
struct FreeModule {
  void operator()(HMODULE m) const { FreeLibrary(m); }
};
using ModulePtr = std::unique_ptr<std::remove_pointer_t<HMODULE>, FreeModule>;

// The view points into the loaded module and owns nothing, so it holds only while the module stays
// loaded; callers copy what they keep. A resource that is not found and one that cannot be loaded
// both come back as none.
std::optional<std::string_view> resource(HMODULE module, LPCWSTR type, int id) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (!found) return std::nullopt;
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return std::nullopt;
  return std::string_view(static_cast<const char*>(bytes), SizeofResource(module, found));
}

unsigned u8(std::string_view b, std::size_t at) { return static_cast<unsigned char>(b[at]); }
// Low byte first: the bytes 0x20 0x00 give 32. Neither this nor u8 checks bounds, so the caller
// must have tested the size before.
unsigned u16(std::string_view b, std::size_t at) { return u8(b, at) | u8(b, at + 1) << 8; }

// GRPICONDIR (reserved, type 1, count) and GRPICONDIRENTRY of 14 bytes each:
// width, height, colours, reserved, planes, bit count, bytes, RT_ICON id.
std::expected<std::vector<IconGroupImage>, std::string> icon_group(HMODULE module) {
  auto group = resource(module, RT_GROUP_ICON, kAppIconGroup);
  if (!group) return std::unexpected(std::string("no icon group 32512"));
  if (group->size() < 6 || u16(*group, 2) != 1) return std::unexpected(std::string("the icon group is no icon directory"));
  std::vector<IconGroupImage> images;
  const std::size_t count = u16(*group, 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 6 + i * 14;
    // The count is only what the directory claims, so an entry is measured against the bytes
    // really there before it is read: the third one (i = 2) starts at 34 and needs a group of at
    // least 48.
    if (at + 14 > group->size()) return std::unexpected(std::string("the icon group is cut short"));
    IconGroupImage image;
    image.width = u8(*group, at) == 0 ? 256 : static_cast<int>(u8(*group, at));
    image.height = u8(*group, at + 1) == 0 ? 256 : static_cast<int>(u8(*group, at + 1));
    image.bit_count = static_cast<int>(u16(*group, at + 6));
    const int id = static_cast<int>(u16(*group, at + 12));
    auto bytes = resource(module, RT_ICON, id);
    if (!bytes) return std::unexpected("no icon image " + std::to_string(id) + " that the group names");
    image.data = std::string(*bytes);
    images.push_back(std::move(image));
  }
  return images;
}

// High word first: 0x00020005 and 0x00010000 become 2, 5, 1, 0.
std::array<std::uint16_t, 4> version_words(DWORD ms, DWORD ls) {
  return {HIWORD(ms), LOWORD(ms), HIWORD(ls), LOWORD(ls)};
}

std::expected<void, std::string> version_info(const std::wstring& path, ProgramResources& out) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return std::unexpected(std::string("no version information"));
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
    return std::unexpected(std::string("the version information cannot be read"));
  // VerQueryValueW answers with pointers into block, so block has to outlive fixed, pair and text;
  // what is kept is copied into out.
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
    return std::unexpected(std::string("no fixed version information"));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  out.file_version = version_words(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
  out.product_version = version_words(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < 4)
    return std::unexpected(std::string("no translation in the version information"));
  const auto* pair = static_cast<const WORD*>(value);
  char name[9];
  // Four hex digits for each word and the end mark fill the nine chars: 0x0419 and 0x04B0 give
  // 041904B0, which names the string block queried below.
  std::snprintf(name, sizeof name, "%04X%04X", pair[0], pair[1]);
  out.translation = name;
  for (const char* key : {"CompanyName", "FileDescription", "FileVersion", "ProductName", "ProductVersion"}) {
    const std::wstring query = L"\\StringFileInfo\\" + wide(out.translation) + L"\\" + wide(key);
    // A string that is absent or empty is no error: its key just stays out of version_strings.
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) continue;
    std::wstring_view text(static_cast<const wchar_t*>(value), length);
    while (!text.empty() && text.back() == L'\0') text.remove_suffix(1);  // the count may take in the end mark
    out.version_strings[key] = narrow(text);
  }
  return {};
}

}  // namespace

std::expected<ProgramResources, std::string> read_program_resources(const std::string& path) {
  const std::wstring file = wide_path(path);
  ModulePtr module(LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!module) return std::unexpected(path + " cannot be opened for its resources");
  ProgramResources out;
  auto images = icon_group(module.get());
  if (!images) return std::unexpected(images.error());
  out.icon_group = std::move(*images);
  auto manifest = resource(module.get(), RT_MANIFEST, 1);
  if (!manifest) return std::unexpected(std::string("no application manifest"));
  out.manifest = std::string(*manifest);
  if (auto v = version_info(file, out); !v) return std::unexpected(v.error());
  return out;
}

}  // namespace morvane::platform::win32

// Folder listing with FindFirstFileExW/FindNextFileW, the current folder
// (GetCurrentDirectoryW, GetFullPathNameW), the executable's path
// (GetModuleFileNameW), paths compared as Windows compares them
// (GetFullPathNameW, GetLongPathNameW, CompareStringOrdinal) and a private
// temporary folder (GetTempPathW, CreateDirectoryW) for platform/fs.h.
#include <windows.h>

#include <string>

#include "platform/fs.h"
#include "platform/win32/os_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

using win32::last_os_error;
using win32::narrow;
using win32::wide_path;

namespace {

// Calls `fill(buffer, capacity)`, a Win32 call that answers the length it
// wrote or, when the buffer is too small, a length above the capacity.
template <class Fill>
std::wstring grow_until_fits(Fill fill) {
  std::wstring buf(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 8; ++attempt) {
    const DWORD n = fill(buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.resize(std::max<std::size_t>(n + 1, buf.size() * 2));
  }
  return {};
}

}  // namespace

OsResult<std::vector<DirEntry>> list_dir(std::string_view path) {
  std::wstring pattern = wide_path(path_join(path, "*"));
  WIN32_FIND_DATAW data{};
  win32::UniqueFind find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                          FIND_FIRST_EX_LARGE_FETCH));
  if (!find) return std::unexpected(last_os_error());
  std::vector<DirEntry> out;
  DWORD err = ERROR_SUCCESS;
  do {
    std::wstring_view name(data.cFileName);
    if (name == L"." || name == L"..") continue;
    DirEntry e;
    e.name = narrow(name);
    e.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // dwReserved0 holds the reparse tag; only a name surrogate (symbolic
    // link, junction) stands for another file. Other reparse points, such
    // as cloud placeholders or deduplicated files, are the entries themselves.
    e.is_link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(data.dwReserved0);
    out.push_back(std::move(e));
  } while (FindNextFileW(find.get(), &data) || (err = GetLastError()) != ERROR_NO_MORE_FILES);
  if (err != ERROR_NO_MORE_FILES && err != ERROR_SUCCESS) return std::unexpected(win32::os_error(err));
  return out;
}

std::string current_dir() {
  std::wstring dir = grow_until_fits([](wchar_t* b, DWORD n) { return GetCurrentDirectoryW(n, b); });
  return dir.empty() ? "." : narrow(dir);
}

std::string absolute_path(std::string_view path) {
  if (path.empty() || path == ".") return current_dir();
  const std::wstring in = wide_path(path);
  std::wstring full =
      grow_until_fits([&](wchar_t* b, DWORD n) { return GetFullPathNameW(in.c_str(), n, b, nullptr); });
  return full.empty() ? std::string(path) : narrow(full);
}

OsResult<std::string> executable_path() {
  // GetModuleFileNameW answers the capacity itself when it truncated.
  std::wstring buf(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 8; ++attempt) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::unexpected(last_os_error());
    if (n < buf.size()) {
      buf.resize(n);
      return narrow(buf);
    }
    buf.resize(buf.size() * 2);
  }
  return std::unexpected(win32::os_error(ERROR_INSUFFICIENT_BUFFER));
}

namespace {

// The full, long form of a path; the path as given where a step fails.
std::wstring long_full_path(std::string_view path) {
  std::wstring given = wide_path(path);
  std::wstring full =
      grow_until_fits([&](wchar_t* b, DWORD n) { return GetFullPathNameW(given.c_str(), n, b, nullptr); });
  if (full.empty()) return given;
  std::wstring long_form = grow_until_fits([&](wchar_t* b, DWORD n) { return GetLongPathNameW(full.c_str(), b, n); });
  std::wstring out = long_form.empty() ? full : long_form;
  // The prefix that lifts MAX_PATH is no part of the name.
  if (out.starts_with(L"\\\\?\\")) out.erase(0, 4);
  return out;
}

}  // namespace

bool same_file_path(std::string_view a, std::string_view b) {
  const std::wstring x = long_full_path(a), y = long_full_path(b);
  return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(), static_cast<int>(y.size()), TRUE) ==
         CSTR_EQUAL;
}

OsResult<std::string> create_private_temp_dir(std::string_view prefix) {
  std::wstring tmp = grow_until_fits([](wchar_t* b, DWORD n) { return GetTempPathW(n, b); });
  if (tmp.empty()) return std::unexpected(last_os_error());
  // The user's temporary folder grants its owner alone; a new folder inherits that.
  const std::string base = narrow(tmp);
  for (int attempt = 0; attempt < 100; ++attempt) {
    LARGE_INTEGER tick{};
    QueryPerformanceCounter(&tick);
    const std::string name = std::string(prefix) + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(static_cast<unsigned long long>(tick.QuadPart) % 1000000007ULL);
    const std::string dir = path_join(base, name);
    if (CreateDirectoryW(wide_path(dir).c_str(), nullptr)) return dir;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::unexpected(last_os_error());
  }
  return std::unexpected(win32::os_error(ERROR_ALREADY_EXISTS));
}

}  // namespace morvane::platform

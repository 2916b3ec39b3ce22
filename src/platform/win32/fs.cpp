// The file system of platform/fs.h on Win32: CreateFileW, ReadFile,
// WriteFile, FlushFileBuffers, CopyFileW, MoveFileExW, DeleteFileW,
// CreateDirectoryW and GetFileAttributesExW; the writing calls go through the
// fault seam (sys_calls.h). Paths are converted at the edge (wide.h).
#include "platform/fs.h"

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <cstdint>

#include "platform/win32/os_error.h"
#include "platform/win32/owner_only.h"
#include "platform/win32/sys_calls.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

using win32::file_sys_calls;
using win32::last_os_error;
using win32::UniqueHandle;
using win32::wide_path;

namespace {

// Readers let a writer replace or remove the file meanwhile, as posix does.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

OsResult<UniqueHandle> open_file(std::string_view path, DWORD access, DWORD disposition, DWORD flags = 0) {
  UniqueHandle h(file_sys_calls().CreateFileW(wide_path(path).c_str(), access, kShareAll, nullptr, disposition,
                                              FILE_ATTRIBUTE_NORMAL | flags, nullptr));
  if (!h) return std::unexpected(last_os_error("CreateFileW"));
  return h;
}

OsResult<void> write_all(HANDLE h, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD n = 0;
    if (!file_sys_calls().WriteFile(h, bytes.data() + done, chunk, &n, nullptr))
      return std::unexpected(last_os_error("WriteFile"));
    done += n;
  }
  return {};
}

OsResult<void> write_with(std::string_view path, std::string_view bytes, DWORD access, DWORD disposition,
                          bool flush) {
  auto h = open_file(path, access, disposition);
  if (!h) return std::unexpected(h.error());
  if (auto r = write_all(h->get(), bytes); !r) return r;
  if (flush && !file_sys_calls().FlushFileBuffers(h->get()))
    return std::unexpected(last_os_error("FlushFileBuffers"));
  return {};
}

// A FILETIME as one number of 100 ns units since 1601.
std::int64_t filetime_value(const FILETIME& t) {
  return static_cast<std::int64_t>((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
}

}  // namespace

OsResult<FileAttributes> file_attributes(std::string_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide_path(path).c_str(), GetFileExInfoStandard, &data))
    return std::unexpected(last_os_error("GetFileAttributesExW"));
  FileAttributes a;
  a.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  a.is_link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  a.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  a.last_write = filetime_value(data.ftLastWriteTime);
  return a;
}

OsResult<FileAttributes> file_attributes_followed(std::string_view path) {
  // FILE_FLAG_BACKUP_SEMANTICS opens folders too; links are followed.
  auto h = open_file(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (!h) return std::unexpected(h.error());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h->get(), &info))
    return std::unexpected(last_os_error("GetFileInformationByHandle"));
  FileAttributes a;
  a.is_directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  a.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  a.last_write = filetime_value(info.ftLastWriteTime);
  return a;
}

OsResult<void> create_dirs(std::string_view path) {
  if (path.empty()) return {};
  std::string p(path);
  // Each prefix that ends at a separator, then the whole path; a drive
  // ("C:") or a share root fails with "exists" or "access denied", and only
  // the final check decides.
  for (std::size_t i = 1; i <= p.size(); ++i) {
    if (i != p.size() && p[i] != '\\' && p[i] != '/') continue;
    if (!CreateDirectoryW(wide_path(p.substr(0, i)).c_str(), nullptr)) {
      const DWORD err = GetLastError();
      if (err != ERROR_ALREADY_EXISTS && err != ERROR_ACCESS_DENIED && i == p.size())
        return std::unexpected(win32::os_error("CreateDirectoryW", err));
    }
  }
  auto a = file_attributes_followed(p);
  if (!a) return std::unexpected(a.error());
  if (!a->is_directory) return std::unexpected(win32::os_error("CreateDirectoryW", ERROR_ALREADY_EXISTS));
  return {};
}

OsResult<bool> create_private_dir(std::string_view path) {
  // Below the user's profile a new folder inherits the owner-only ACL.
  if (CreateDirectoryW(wide_path(path).c_str(), nullptr)) return true;
  const DWORD err = GetLastError();
  if (err == ERROR_ALREADY_EXISTS) return false;
  return std::unexpected(win32::os_error("CreateDirectoryW", err));
}

OsResult<std::string> read_file(std::string_view path) { return read_file_at_most(path, UINT64_MAX); }

OsResult<std::string> read_file_at_most(std::string_view path, std::uint64_t max_bytes) {
  auto h = open_file(path, GENERIC_READ, OPEN_EXISTING);
  if (!h) return std::unexpected(h.error());
  std::string out;
  char buf[65536];
  while (out.size() < max_bytes) {
    const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(sizeof buf, max_bytes - out.size()));
    DWORD n = 0;
    if (!ReadFile(h->get(), buf, want, &n, nullptr)) return std::unexpected(last_os_error("ReadFile"));
    if (n == 0) break;
    out.append(buf, n);
  }
  return out;
}

OsResult<void> write_file(std::string_view path, std::string_view bytes) {
  return write_with(path, bytes, GENERIC_WRITE, CREATE_ALWAYS, false);
}

OsResult<void> write_file_durable(std::string_view path, std::string_view bytes) {
  return write_with(path, bytes, GENERIC_WRITE, CREATE_ALWAYS, true);
}

OsResult<void> write_file_private(std::string_view path, std::string_view bytes) {
  auto security = win32::owner_only_security();
  if (!security) return std::unexpected(security.error());
  // A link at the path is opened itself, never followed.
  UniqueHandle h(file_sys_calls().CreateFileW(wide_path(path).c_str(), GENERIC_WRITE | WRITE_DAC, kShareAll,
                                              security->attributes(), CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h) return std::unexpected(last_os_error("CreateFileW"));
  // An existing file keeps its own descriptor through CREATE_ALWAYS: narrow it before writing.
  const DWORD set = SetSecurityInfo(h.get(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    security->dacl(), nullptr);
  if (set != ERROR_SUCCESS) return std::unexpected(win32::os_error("SetSecurityInfo", set));
  return write_all(h.get(), bytes);
}

OsResult<void> append_file(std::string_view path, std::string_view bytes) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end.
  return write_with(path, bytes, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS, false);
}

OsResult<void> copy_file(std::string_view from, std::string_view to) {
  if (!CopyFileW(wide_path(from).c_str(), wide_path(to).c_str(), FALSE))
    return std::unexpected(last_os_error("CopyFileW"));
  return {};
}

OsResult<void> rename_no_replace(std::string_view from, std::string_view to) {
  if (!file_sys_calls().MoveFileExW(wide_path(from).c_str(), wide_path(to).c_str(), 0))
    return std::unexpected(last_os_error("MoveFileExW"));
  return {};
}

OsResult<void> move_replace_durable(std::string_view from, std::string_view to) {
  if (!file_sys_calls().MoveFileExW(wide_path(from).c_str(), wide_path(to).c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return std::unexpected(last_os_error("MoveFileExW"));
  return {};
}

OsResult<void> remove_file(std::string_view path) {
  if (!file_sys_calls().DeleteFileW(wide_path(path).c_str())) return std::unexpected(last_os_error("DeleteFileW"));
  return {};
}

}  // namespace morvane::platform

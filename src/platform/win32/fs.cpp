// The file system of platform/fs.h on Win32: CreateFileW, ReadFile,
// WriteFile, FlushFileBuffers, CopyFileW, MoveFileExW, DeleteFileW,
// CreateDirectoryW and GetFileAttributesExW; the writing calls go through the
// fault seam (sys_calls.h). Paths are converted at the edge (wide.h). A call
// that meets a file another program holds is tried again (fs_busy.h).
#include "platform/fs.h"

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <cstdint>

#include "platform/fs_busy.h"
#include "platform/win32/os_error.h"
#include "platform/win32/owner_only.h"
#include "platform/win32/sys_calls.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

using fs_busy::retry_while_busy;
using win32::file_sys_calls;
using win32::last_os_error;
using win32::UniqueHandle;
using win32::wide_path;

namespace {

// Readers let a writer replace or remove the file meanwhile, as posix does.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Access denied that waiting cannot end: the path is a folder or a read-only
// file (or names nothing one can look at, which the error then says).
bool denial_lasts(std::string_view path) {
  const DWORD attrs = GetFileAttributesW(wide_path(path).c_str());
  // A file being deleted cannot be looked at either, and is gone a moment later.
  if (attrs == INVALID_FILE_ATTRIBUTES) return false;
  return (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

// The error of a failed call on `path`, read from GetLastError() first: busy
// for a sharing or lock violation, and for access denied while another
// process has the file open (a replace or a delete of an open file) or is
// deleting it.
OsError file_error(std::string_view path) {
  OsError e = last_os_error();
  e.busy = e.code == ERROR_SHARING_VIOLATION || e.code == ERROR_LOCK_VIOLATION ||
           (e.code == ERROR_ACCESS_DENIED && !denial_lasts(path));
  return e;
}

OsResult<UniqueHandle> open_file_once(std::string_view path, DWORD access, DWORD disposition, DWORD flags = 0) {
  UniqueHandle h(file_sys_calls().CreateFileW(wide_path(path).c_str(), access, kShareAll, nullptr, disposition,
                                              FILE_ATTRIBUTE_NORMAL | flags, nullptr));
  if (!h) return std::unexpected(file_error(path));
  return h;
}

OsResult<UniqueHandle> open_file(std::string_view path, DWORD access, DWORD disposition, DWORD flags = 0) {
  return retry_while_busy([&] { return open_file_once(path, access, disposition, flags); });
}

// A call of one path answering TRUE or FALSE, tried again while it is busy.
template <class Call>
OsResult<void> path_call(std::string_view path, Call&& call) {
  return retry_while_busy([&]() -> OsResult<void> {
    if (!call()) return std::unexpected(file_error(path));
    return {};
  });
}

// Writes all bytes, then with `flush` waits until they are on the disk.
OsResult<void> write_all(HANDLE h, std::string_view bytes, bool flush) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD n = 0;
    if (!file_sys_calls().WriteFile(h, bytes.data() + done, chunk, &n, nullptr))
      return std::unexpected(last_os_error());
    done += n;
  }
  if (flush && !file_sys_calls().FlushFileBuffers(h)) return std::unexpected(last_os_error());
  return {};
}

OsResult<void> write_with(std::string_view path, std::string_view bytes, DWORD access, DWORD disposition,
                          bool flush, bool wait_while_held = true) {
  auto h = wait_while_held ? open_file(path, access, disposition) : open_file_once(path, access, disposition);
  if (!h) return std::unexpected(h.error());
  return write_all(h->get(), bytes, flush);
}

// A FILETIME as one number of 100 ns units since 1601.
std::int64_t filetime_value(const FILETIME& t) {
  return static_cast<std::int64_t>((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
}

}  // namespace

OsResult<FileAttributes> file_attributes(std::string_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide_path(path).c_str(), GetFileExInfoStandard, &data))
    return std::unexpected(last_os_error());
  FileAttributes a;
  a.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  a.is_link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  a.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  a.last_write = filetime_value(data.ftLastWriteTime);
  return a;
}

OsResult<FileAttributes> file_attributes_followed(std::string_view path) {
  // FILE_FLAG_BACKUP_SEMANTICS opens folders too; links are followed. An open
  // for no access meets no share mode: a denial is lasting, not waited for.
  auto h = open_file_once(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (!h) return std::unexpected(h.error());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h->get(), &info))
    return std::unexpected(last_os_error());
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
        return std::unexpected(win32::os_error(err));
    }
  }
  auto a = file_attributes_followed(p);
  if (!a) return std::unexpected(a.error());
  if (!a->is_directory) return std::unexpected(win32::os_error(ERROR_ALREADY_EXISTS));
  return {};
}

OsResult<bool> create_private_dir(std::string_view path) {
  // Below the user's profile a new folder inherits the owner-only ACL.
  if (CreateDirectoryW(wide_path(path).c_str(), nullptr)) return true;
  const DWORD err = GetLastError();
  if (err == ERROR_ALREADY_EXISTS) return false;
  return std::unexpected(win32::os_error(err));
}

OsResult<std::string> read_file(std::string_view path) { return read_file_at_most(path, UINT64_MAX); }

OsResult<std::string> read_file_at_most(std::string_view path, std::uint64_t max_bytes) {
  // A range another process has locked fails the read itself: the whole read is tried again.
  return retry_while_busy([&]() -> OsResult<std::string> {
    auto h = open_file_once(path, GENERIC_READ, OPEN_EXISTING);
    if (!h) return std::unexpected(h.error());
    std::string out;
    char buf[65536];
    while (out.size() < max_bytes) {
      const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(sizeof buf, max_bytes - out.size()));
      DWORD n = 0;
      if (!ReadFile(h->get(), buf, want, &n, nullptr)) return std::unexpected(file_error(path));
      if (n == 0) break;
      out.append(buf, n);
    }
    return out;
  });
}

OsResult<void> write_file(std::string_view path, std::string_view bytes) {
  return write_with(path, bytes, GENERIC_WRITE, CREATE_ALWAYS, false);
}

OsResult<void> write_file_durable(std::string_view path, std::string_view bytes) {
  return write_with(path, bytes, GENERIC_WRITE, CREATE_ALWAYS, true);
}

OsResult<void> write_file_private(std::string_view path, std::string_view bytes, bool durable) {
  auto security = win32::owner_only_security();
  if (!security) return std::unexpected(security.error());
  // A link at the path is opened itself, never followed.
  auto opened = retry_while_busy([&]() -> OsResult<UniqueHandle> {
    UniqueHandle h(file_sys_calls().CreateFileW(wide_path(path).c_str(), GENERIC_WRITE | WRITE_DAC, kShareAll,
                                                security->attributes(), CREATE_ALWAYS,
                                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h) return std::unexpected(file_error(path));
    return h;
  });
  if (!opened) return std::unexpected(opened.error());
  UniqueHandle h = std::move(*opened);
  // An existing file keeps its own descriptor through CREATE_ALWAYS: narrow it before writing.
  const DWORD set = SetSecurityInfo(h.get(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    security->dacl(), nullptr);
  if (set != ERROR_SUCCESS) return std::unexpected(win32::os_error(set));
  return write_all(h.get(), bytes, durable);
}

OsResult<void> append_file(std::string_view path, std::string_view bytes, bool wait_while_held) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end.
  return write_with(path, bytes, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS, false, wait_while_held);
}

OsResult<void> copy_file(std::string_view from, std::string_view to) {
  const std::wstring src = wide_path(from), dst = wide_path(to);
  return retry_while_busy([&]() -> OsResult<void> {
    if (file_sys_calls().CopyFileW(src.c_str(), dst.c_str(), FALSE)) return {};
    // A lasting denial is the target's (read-only, a folder) or a source folder's.
    OsError e = file_error(to);
    if (e.busy && e.code == ERROR_ACCESS_DENIED && denial_lasts(from)) e.busy = false;
    return std::unexpected(e);
  });
}

OsResult<void> rename_no_replace(std::string_view from, std::string_view to) {
  const std::wstring src = wide_path(from), dst = wide_path(to);
  return path_call(to, [&] { return file_sys_calls().MoveFileExW(src.c_str(), dst.c_str(), 0); });
}

OsResult<void> move_replace_durable(std::string_view from, std::string_view to) {
  const std::wstring src = wide_path(from), dst = wide_path(to);
  // Refused while any other process has the target open, whatever its share
  // mode: an antivirus or a sync client looking at the old file.
  return path_call(to, [&] {
    return file_sys_calls().MoveFileExW(src.c_str(), dst.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  });
}

OsResult<void> remove_file(std::string_view path) {
  const std::wstring p = wide_path(path);
  return path_call(path, [&] { return file_sys_calls().DeleteFileW(p.c_str()); });
}

OsResult<void> check_writable(std::string_view path) {
  auto h = open_file(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  if (!h) return std::unexpected(h.error());
  return {};
}

}  // namespace morvane::platform

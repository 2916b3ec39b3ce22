// posix backend of platform/fs.h: open/read/write/fsync/rename through the
// system-call table (sys_calls.h), lstat and stat, mkdir (the folders' calls
// are in fs_dir.cpp).
// Nothing here refuses a file to another program, so only EBUSY counts as a
// held file (fs_busy.h).
#include "platform/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/fs_busy.h"
#include "platform/posix/native_path.h"
#include "platform/posix/os_error.h"
#include "platform/posix/sys_calls.h"
#include "platform/posix/unique_fd.h"

namespace morvane::platform {

using fs_busy::retry_while_busy;
using posix::file_sys_calls;
using posix::FileSysCalls;
using posix::last_os_error;
using posix::native;
using posix::os_error;
using posix::retry_on_eintr;
using posix::UniqueFd;

namespace {

FileSysCalls& sys() { return file_sys_calls(); }

// The error of a failed call on a file, marked busy for EBUSY.
OsError file_error() {
  OsError e = last_os_error();
  e.busy = e.code == EBUSY;
  return e;
}

// O_CLOEXEC is added to every open here, so that a program started later does not inherit the
// descriptor.
int open_path(const std::string& path, int flags, mode_t mode = 0) {
  return retry_on_eintr([&] { return sys().open(path.c_str(), flags | O_CLOEXEC, mode); });
}

// Continues after a short write: of 10 bytes with 4 taken, the next call starts at offset 4 and
// asks for 6. Empty input makes no call at all.
OsResult<void> write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = retry_on_eintr([&] { return sys().write(fd, bytes.data() + done, bytes.size() - done); });
    if (n < 0) return std::unexpected(last_os_error());
    done += static_cast<std::size_t>(n);
  }
  return {};
}

OsResult<void> sync_fd(int fd) {
  if (sys().fsync(fd) != 0) return std::unexpected(last_os_error());
  return {};
}

// A single attempt; the busy mark in its error is what tells a held file from other failures.
OsResult<UniqueFd> open_file_once(const std::string& path, int flags, mode_t mode = 0) {
  UniqueFd f(open_path(path, flags, mode));
  if (!f) return std::unexpected(file_error());
  return f;
}

// Opens the file, waiting while it is busy.
OsResult<UniqueFd> open_file(const std::string& path, int flags, mode_t mode = 0) {
  return retry_while_busy([&] { return open_file_once(path, flags, mode); });
}

// Only the opening is repeated while the file is busy; a failed write or sync is returned at once.
// The mode 0644 applies only to a file created here, less the umask.
OsResult<void> write_with_flags(std::string_view path, std::string_view bytes, int flags, bool sync,
                                bool wait_while_held = true) {
  auto f = wait_while_held ? open_file(native(path), flags, 0644) : open_file_once(native(path), flags, 0644);
  if (!f) return std::unexpected(f.error());
  if (auto r = write_all(f->get(), bytes); !r) return r;
  return sync ? sync_fd(f->get()) : OsResult<void>{};
}

// Syncs the folder's entries, not its files. A bare file name has an empty parent, which means the
// current folder.
OsResult<void> fsync_dir(const std::string& dir) {
  UniqueFd d(open_path(dir.empty() ? "." : dir, O_RDONLY | O_DIRECTORY));
  if (!d) return std::unexpected(last_os_error());
  return sync_fd(d.get());
}

}  // namespace

OsResult<FileAttributes> file_attributes(std::string_view path) {
  struct stat st {};
  // lstat describes a link itself: a link to a folder has is_link set and is_directory not.
  if (::lstat(native(path).c_str(), &st) != 0) return std::unexpected(last_os_error());
  FileAttributes a;
  a.is_directory = S_ISDIR(st.st_mode);
  a.is_link = S_ISLNK(st.st_mode);
  a.size = static_cast<std::uint64_t>(st.st_size);
  a.last_write = posix::filetime_of(st.st_mtim);
  return a;
}

OsResult<FileAttributes> file_attributes_followed(std::string_view path) {
  struct stat st {};
  // stat follows links, so the result is the target's and a dangling link is an error. is_link is
  // left at its default.
  if (::stat(native(path).c_str(), &st) != 0) return std::unexpected(last_os_error());
  FileAttributes a;
  a.is_directory = S_ISDIR(st.st_mode);
  a.size = static_cast<std::uint64_t>(st.st_size);
  a.last_write = posix::filetime_of(st.st_mtim);
  return a;
}

OsResult<void> create_dirs(std::string_view path) {
  std::string p = native(path);
  if (p.empty()) return {};
  // Makes each prefix that ends before a slash or at the end: "a/b" gives "a" at i = 1 and "a/b"
  // at i = 3. Starting at 1 keeps the root of "/a" from becoming an empty name.
  for (std::size_t i = 1; i <= p.size(); ++i) {
    if (i != p.size() && p[i] != '/') continue;
    std::string part = p.substr(0, i);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return std::unexpected(last_os_error());
  }
  // EEXIST above is also what a plain file of that name gives, so the end result must be checked
  // to be a folder; a link to one counts.
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return std::unexpected(last_os_error());
  if (!S_ISDIR(st.st_mode)) return std::unexpected(os_error(ENOTDIR));
  return {};
}

// True only when this call made the folder; false says the name was taken, by whatever kind of
// entry. The parent must exist.
OsResult<bool> create_private_dir(std::string_view path) {
  if (::mkdir(native(path).c_str(), 0700) == 0) return true;
  if (errno == EEXIST) return false;
  return std::unexpected(last_os_error());
}

OsResult<std::string> read_file(std::string_view path) { return read_file_at_most(path, UINT64_MAX); }

// A longer file is cut at `max_bytes` without an error. The whole read is one attempt: a retry
// opens the file again and starts with an empty `out`.
OsResult<std::string> read_file_at_most(std::string_view path, std::uint64_t max_bytes) {
  const std::string p = native(path);
  return retry_while_busy([&]() -> OsResult<std::string> {
    UniqueFd f(open_path(p, O_RDONLY));
    if (!f) return std::unexpected(file_error());
    std::string out;
    char buf[65536];
    while (out.size() < max_bytes) {
      // Never asks beyond the limit: with max_bytes 100000 the first read asks for 65536 bytes,
      // and after a full one the next asks for 34464.
      std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buf, max_bytes - out.size()));
      ssize_t n = retry_on_eintr([&] { return ::read(f.get(), buf, want); });
      if (n < 0) return std::unexpected(file_error());
      if (n == 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  });
}

OsResult<void> write_file(std::string_view path, std::string_view bytes) {
  return write_with_flags(path, bytes, O_WRONLY | O_CREAT | O_TRUNC, false);
}

OsResult<void> write_file_durable(std::string_view path, std::string_view bytes) {
  return write_with_flags(path, bytes, O_WRONLY | O_CREAT | O_TRUNC, true);
}

OsResult<void> write_file_private(std::string_view path, std::string_view bytes, bool durable) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a link, so its target is
  // neither emptied nor written.
  auto f = open_file(native(path), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
  if (!f) return std::unexpected(f.error());
  // An existing file keeps its mode through O_CREAT: narrow it before writing.
  if (::fchmod(f->get(), 0600) != 0) return std::unexpected(last_os_error());
  if (auto r = write_all(f->get(), bytes); !r) return r;
  return durable ? sync_fd(f->get()) : OsResult<void>{};
}

OsResult<void> append_file(std::string_view path, std::string_view bytes, bool wait_while_held) {
  // O_APPEND puts each write at the file's current end, even if another program has extended it
  // meanwhile.
  return write_with_flags(path, bytes, O_WRONLY | O_CREAT | O_APPEND, false, wait_while_held);
}

// The source is read whole into memory before the target is opened, so a failed read leaves the
// target untouched. Only the bytes are copied, not mode or times.
OsResult<void> copy_file(std::string_view from, std::string_view to) {
  auto bytes = read_file(from);
  if (!bytes) return std::unexpected(bytes.error());
  return write_file(to, *bytes);
}

OsResult<void> rename_no_replace(std::string_view from, std::string_view to) {
  // link + unlink refuses an existing target atomically, as MoveFileW does.
  std::string src = native(from), dst = native(to);
  // For a moment the file has both names. Hard links need both paths on one file system.
  auto linked = retry_while_busy([&]() -> OsResult<void> {
    if (sys().link(src.c_str(), dst.c_str()) != 0) return std::unexpected(file_error());
    return {};
  });
  if (!linked) return linked;
  if (sys().unlink(src.c_str()) != 0) {
    // The error is saved before the new name is taken back, since that second unlink may change
    // errno.
    OsError e = last_os_error();
    sys().unlink(dst.c_str());
    return std::unexpected(e);
  }
  return {};
}

// The order is data, rename, folder. An error from the last step comes after the rename, so the
// file may already have its new name.
OsResult<void> move_replace_durable(std::string_view from, std::string_view to) {
  std::string src = native(from), dst = native(to);
  {
    // Write-through: the moved file's data is on disk before its new name is.
    auto f = open_file(src, O_RDONLY);
    if (!f) return std::unexpected(f.error());
    if (auto r = sync_fd(f->get()); !r) return r;
  }
  // rename replaces an existing target in one step, so its name is never missing in between.
  auto renamed = retry_while_busy([&]() -> OsResult<void> {
    if (sys().rename(src.c_str(), dst.c_str()) != 0) return std::unexpected(file_error());
    return {};
  });
  if (!renamed) return renamed;
  // The rename is durable only once the folder's entry is on disk.
  return fsync_dir(native(path_parent(dst)));
}

// A missing file is an error too, and a link is removed itself, not its target.
OsResult<void> remove_file(std::string_view path) {
  const std::string p = native(path);
  return retry_while_busy([&]() -> OsResult<void> {
    if (sys().unlink(p.c_str()) != 0) return std::unexpected(file_error());
    return {};
  });
}

OsResult<void> check_writable(std::string_view path) {
  // Without O_CREAT or O_TRUNC the check neither makes a missing file nor changes an existing one.
  auto f = open_file(native(path), O_RDWR);
  if (!f) return std::unexpected(f.error());
  return {};
}

}  // namespace morvane::platform

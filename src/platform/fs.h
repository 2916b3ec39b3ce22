// File system with the Windows semantics the program relies on. Paths are UTF-8
// texts; the posix backend treats "\" as a separator too, so paths built the
// Windows way work on posix unchanged.
//
// Files that another program holds. On Windows an antivirus, a backup or a
// sync client often opens a file for a moment with a share mode that refuses
// us (ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION), and a file that any
// other process has open cannot be replaced or removed (ERROR_ACCESS_DENIED).
// So every call below that opens, reads, copies, renames, replaces or removes
// a file tries again while it meets such an error, with growing pauses, a few
// seconds in all, as SQLite's winRetryIoerr does; an error that remains then
// is marked `busy`. Access denied to a folder or a read-only file is lasting
// and is not waited for. The posix backend waits only for EBUSY.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::platform {

// An operating-system failure: the system's message and its error number.
struct OsError {
  // The backend's own numbering: errno on posix, GetLastError()'s on Windows.
  // Callers test it only against the named constants below.
  int code = 0;
  std::string message;  // the system's text of the code (strerror, FormatMessageW)
  bool not_found = false;  // the file or a folder on its path does not exist
  // Another program held the file through all of the file layer's tries: the
  // file may be whole and readable a moment later (see the top of this file).
  bool busy = false;

  // "{message} (os error {code})", the form every user-facing text uses.
  std::string text() const;
};

// Numbers callers test, in the backend's own numbering.
// A wait that reached its deadline: ETIMEDOUT on posix, ERROR_TIMEOUT (1460) on Windows.
extern const int kOsErrorTimeout;

// The error the backend reports for one of its own numbers, as a failed call
// would: for tests that compare a whole text.
OsError os_error_of(int code);

template <class T>
using OsResult = std::expected<T, OsError>;

// The platform's path separator ("\" on Windows, "/" on posix).
extern const char kPathSeparator;

// Joins a folder and a name with the platform's separator.
std::string path_join(std::string_view folder, std::string_view name);
// The folder part of a path ("" when it has none).
std::string path_parent(std::string_view path);
// The last component of a path.
std::string path_file_name(std::string_view path);
// The path with its extension (after the last "." of the file name) replaced.
std::string path_with_extension(std::string_view path, std::string_view ext);

struct FileAttributes {
  bool is_directory = false;
  bool is_link = false;  // symbolic link or other reparse point
  std::uint64_t size = 0;
  // The last write, in 100 ns units since 1601-01-01 UTC (FILETIME).
  std::int64_t last_write = 0;
};

// GetFileAttributesExW: the attributes of the path itself (links not followed).
OsResult<FileAttributes> file_attributes(std::string_view path);

// The attributes of what the path names after following links (CreateFileW
// without FILE_FLAG_OPEN_REPARSE_POINT, then GetFileInformationByHandle); a
// dangling link fails; is_link is always false. It asks for no access, which
// no share mode refuses, so it never waits.
OsResult<FileAttributes> file_attributes_followed(std::string_view path);

// Creates the folder and every missing parent; an existing folder is success.
OsResult<void> create_dirs(std::string_view path);
// CreateDirectoryW of one folder that only its owner may enter (0700 on posix; on
// Windows the folder keeps the owner-only ACL it inherits below the user's
// profile). True when it was made, false when something already lies at the
// path (ERROR_ALREADY_EXISTS, EEXIST); its parent must exist.
OsResult<bool> create_private_dir(std::string_view path);

OsResult<std::string> read_file(std::string_view path);
// Reads at most `max_bytes` bytes from the start of the file, so an outsized
// file never fills memory; a caller that reads limit + 1 learns it is too long.
OsResult<std::string> read_file_at_most(std::string_view path, std::uint64_t max_bytes);
// Creates or truncates the file and writes all bytes (not flushed to disk).
OsResult<void> write_file(std::string_view path, std::string_view bytes);
// Like write_file, then flushes the file's data to the disk.
OsResult<void> write_file_durable(std::string_view path, std::string_view bytes);
// Like write_file, but the file is readable by its owner only from the moment
// it exists (0600 on posix; below the user's profile on Windows), and a link at
// the path is not followed: for a secret that no other user may read. With
// `durable`, then flushed to the disk as write_file_durable does.
OsResult<void> write_file_private(std::string_view path, std::string_view bytes, bool durable = false);
// Appends bytes, creating the file when missing. With `wait_while_held`
// false, a held file fails at once (busy) instead of being waited for.
OsResult<void> append_file(std::string_view path, std::string_view bytes, bool wait_while_held = true);
// CopyFileW with replace: copies the bytes onto `to`, replacing what is there.
OsResult<void> copy_file(std::string_view from, std::string_view to);
// MoveFileW: a rename that fails when the target exists.
OsResult<void> rename_no_replace(std::string_view from, std::string_view to);
// MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH): replaces the
// target in one step; the move is on disk when the call returns.
OsResult<void> move_replace_durable(std::string_view from, std::string_view to);
OsResult<void> remove_file(std::string_view path);

// How write_file_replacing writes its temporary file.
struct ReplaceOptions {
  bool private_file = false;  // owner-only from the moment it exists (write_file_private)
  bool durable = false;       // flushed before the move, so a power cut leaves the old file or the whole new one
  // The temporary file's full path, where the file's name is fixed; empty:
  // "NAME.PID-N.tmp" beside "NAME.EXT", of this process and this write, so
  // that no other writer (another launch, another thread) truncates or moves
  // a file still being written, and remove_stale_temporaries knows it.
  std::string temporary = {};
};

// Why write_file_replacing failed: the system's error and the file it was
// met on (the temporary file or the target), for a text that names the file.
struct ReplaceError {
  OsError error;
  std::string path;
};

// Replaces the file at `path` with `bytes`, never leaving it half written:
// the bytes go to a temporary file beside it, which then moves over the path
// in one step (move_replace_durable). Every step is one of the calls above,
// so a held file is waited for on every backend. On failure the temporary
// file is removed again and the target keeps its old bytes (or already has
// the whole new ones, when only the folder's flush after the move failed).
// The path's folder must exist.
std::expected<void, ReplaceError> write_file_replacing(std::string_view path, std::string_view bytes,
                                                       const ReplaceOptions& options = {});

// Removes the temporary files that write_file_replacing left beside `path`
// when its process ended mid-write (killed, crashed): "NAME.PID-N.tmp" whose
// process no longer runs. A running writer's file stays, and so does every
// other file.
void remove_stale_temporaries(std::string_view path);
// Opens the existing file for reading and writing, as a program that changes
// it in place (a database) does, and closes it again without a change: whether
// this process may write it now. A held file is waited for as every open is.
OsResult<void> check_writable(std::string_view path);

struct DirEntry {
  std::string name;
  bool is_directory = false;
  bool is_link = false;  // symbolic link or junction (a name surrogate on Windows)
};

// FindFirstFileExW/FindNextFileW: the entries of a folder, without "." and "..",
// in the order the system lists them.
OsResult<std::vector<DirEntry>> list_dir(std::string_view path);

// The process's current folder.
std::string current_dir();

// The path made absolute against the current folder when it is relative
// (GetFullPathNameW; leading "." parts are dropped, inner ones are kept).
std::string absolute_path(std::string_view path);

// GetModuleFileNameW(NULL): the full path of the running executable.
OsResult<std::string> executable_path();
// Whether two paths of existing files name the same file, as the system
// compares its paths: on Windows made full and long (GetFullPathNameW,
// GetLongPathNameW, so a short 8.3 name or a "\\?\" prefix counts as the long
// one) and compared without regard to letter case (CompareStringOrdinal);
// on posix with links resolved (realpath) and compared byte for byte. A path
// that cannot be resolved is compared as it stands.
bool same_file_path(std::string_view a, std::string_view b);
// A new, empty folder of this process's own under the system's temporary
// folder (GetTempPathW on Windows, $TMPDIR or /tmp on posix), readable by its
// owner only; its name begins with `prefix`.
OsResult<std::string> create_private_temp_dir(std::string_view prefix);

}  // namespace morvane::platform

// Local stream sockets of platform/local_socket.h on Win32, as named pipes.
// Winsock's AF_UNIX (afunix.h, Windows 10 1803 and later) is missing under
// wine 8, which answers WSAEAFNOSUPPORT, so a socket here is a pipe of a name
// of its own (\\.\pipe\morvane-local-PID-TICKS-N: CreateNamedPipeW in byte
// mode, overlapped, local clients only, the owner alone in its DACL) and the
// file at the socket's path is its rendezvous: one line naming the pipe,
// written owner-only by the listener and read by a client (CreateFileW on
// the pipe). A pipe has no half close, so both ends frame what they write (a
// 4-byte little-endian length, then the bytes) and end_writing() is an empty
// frame. The contract's rules hold: a rendezvous file whose pipe nobody
// serves is replaced by the next listener; a live one, or a path that is
// anything else, is left alone and the bind fails; closing a listener leaves
// its file.
#include "platform/local_socket.h"

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <optional>

#include "platform/win32/os_error.h"
#include "platform/win32/owner_only.h"
#include "platform/win32/pipe_name.h"
#include "platform/win32/unique_handle.h"

namespace morvane::platform {

namespace {

using win32::os_error;
using win32::UniqueHandle;

constexpr std::string_view kRendezvousMark = "morvane local socket ";
constexpr DWORD kBuffer = 65536;
constexpr std::size_t kMaxFrame = 1u << 20;  // a longer write goes as several frames
constexpr DWORD kWsaAddressInUse = 10048;    // WSAEADDRINUSE, as bind() answers for a live socket
constexpr DWORD kWsaConnectionRefused = 10061;  // WSAECONNREFUSED: nobody listens

// One overlapped call, waited for to its end.
template <class Start>
OsResult<DWORD> overlapped_io(HANDLE h, HANDLE event, const char* call, Start start) {
  OVERLAPPED ov{};
  ResetEvent(event);
  ov.hEvent = event;
  DWORD n = 0;
  if (!start(&ov)) {
    const DWORD err = GetLastError();
    if (err != ERROR_IO_PENDING) return std::unexpected(os_error(call, err));
  }
  if (!GetOverlappedResult(h, &ov, &n, TRUE)) return std::unexpected(win32::last_os_error(call));
  return n;
}

bool is_end_of_stream(DWORD code) {
  return code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED || code == ERROR_NO_DATA;
}

class PipeStream final : public LocalStream {
 public:
  PipeStream(UniqueHandle pipe, UniqueHandle event) : pipe_(std::move(pipe)), event_(std::move(event)) {}

  OsResult<void> write_all(std::string_view bytes) override {
    // An empty frame is the end of writing, so nothing is sent for no bytes.
    while (!bytes.empty()) {
      const std::size_t n = std::min(bytes.size(), kMaxFrame);
      std::string frame = length_prefix(static_cast<std::uint32_t>(n));
      frame.append(bytes.substr(0, n));
      if (auto r = write_raw(frame); !r) return r;
      bytes.remove_prefix(n);
    }
    return {};
  }

  OsResult<std::string> read_some(std::size_t max) override {
    while (frame_left_ == 0) {
      if (ended_) return std::string();
      char header[4];
      auto whole = read_exact(header, sizeof header);
      if (!whole) return std::unexpected(whole.error());
      if (!*whole) {
        ended_ = true;  // the peer closed without an empty frame
        return std::string();
      }
      frame_left_ = static_cast<std::uint32_t>(static_cast<unsigned char>(header[0])) |
                    static_cast<std::uint32_t>(static_cast<unsigned char>(header[1])) << 8 |
                    static_cast<std::uint32_t>(static_cast<unsigned char>(header[2])) << 16 |
                    static_cast<std::uint32_t>(static_cast<unsigned char>(header[3])) << 24;
      if (frame_left_ == 0) ended_ = true;
    }
    std::string buf(std::min<std::size_t>({max, frame_left_, kBuffer}), '\0');
    auto n = read_raw(buf.data(), static_cast<DWORD>(buf.size()));
    if (!n) return std::unexpected(n.error());
    if (*n == 0) {  // the peer closed inside a frame
      ended_ = true;
      frame_left_ = 0;
      return std::string();
    }
    frame_left_ -= *n;
    buf.resize(*n);
    return buf;
  }

  void end_writing() override { (void)write_raw(length_prefix(0)); }

 private:
  static std::string length_prefix(std::uint32_t n) {
    return {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF), static_cast<char>((n >> 16) & 0xFF),
            static_cast<char>((n >> 24) & 0xFF)};
  }

  OsResult<void> write_raw(std::string_view bytes) {
    while (!bytes.empty()) {
      auto n = overlapped_io(pipe_.get(), event_.get(), "WriteFile", [&](OVERLAPPED* ov) {
        return WriteFile(pipe_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, ov);
      });
      if (!n) return std::unexpected(n.error());
      bytes.remove_prefix(*n);
    }
    return {};
  }

  // Up to `size` bytes; 0 when the peer has closed its end.
  OsResult<DWORD> read_raw(char* into, DWORD size) {
    auto n = overlapped_io(pipe_.get(), event_.get(), "ReadFile",
                           [&](OVERLAPPED* ov) { return ReadFile(pipe_.get(), into, size, nullptr, ov); });
    if (!n && is_end_of_stream(static_cast<DWORD>(n.error().code))) return 0;
    return n;
  }

  // False when the stream ended before `size` bytes came.
  OsResult<bool> read_exact(char* into, std::size_t size) {
    while (size > 0) {
      auto n = read_raw(into, static_cast<DWORD>(size));
      if (!n) return std::unexpected(n.error());
      if (*n == 0) return false;
      into += *n;
      size -= *n;
    }
    return true;
  }

  UniqueHandle pipe_;
  UniqueHandle event_;  // manual-reset, the overlapped calls' completion
  std::uint32_t frame_left_ = 0;  // bytes of the current frame still to read
  bool ended_ = false;            // the peer's empty frame, or its close, was read
};

OsResult<UniqueHandle> new_event() {
  UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event) return std::unexpected(win32::last_os_error("CreateEventW"));
  return event;
}

// One instance of the socket's pipe; the first refuses a name that exists.
OsResult<UniqueHandle> new_instance(const std::wstring& pipe, bool first) {
  auto sddl = win32::owner_only_sddl();
  if (!sddl) return std::unexpected(sddl.error());
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl->c_str(), SDDL_REVISION_1, &sd, nullptr))
    return std::unexpected(win32::last_os_error("ConvertStringSecurityDescriptorToSecurityDescriptorW"));
  SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
  UniqueHandle h(CreateNamedPipeW(pipe.c_str(),
                                  PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                                  PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                  PIPE_UNLIMITED_INSTANCES, kBuffer, kBuffer, 0, &sa));
  const DWORD err = GetLastError();
  LocalFree(sd);
  if (!h) return std::unexpected(os_error("CreateNamedPipeW", err));
  return h;
}

class PipeListener final : public LocalListener {
 public:
  PipeListener(std::wstring pipe, UniqueHandle waiting, UniqueHandle event)
      : pipe_(std::move(pipe)), waiting_(std::move(waiting)), event_(std::move(event)) {}

  ~PipeListener() override {
    if (!connecting_) return;
    // The pending ConnectNamedPipe must end before its OVERLAPPED goes.
    CancelIoEx(waiting_.get(), &connect_);
    DWORD unused = 0;
    GetOverlappedResult(waiting_.get(), &connect_, &unused, TRUE);
  }
  PipeListener(const PipeListener&) = delete;
  PipeListener& operator=(const PipeListener&) = delete;

  OsResult<std::unique_ptr<LocalStream>> accept(std::chrono::milliseconds limit) override {
    if (!waiting_) {
      auto next = new_instance(pipe_, false);
      if (!next) return std::unexpected(next.error());
      waiting_ = std::move(*next);
    }
    if (!connecting_) {
      // The connect stays pending from one accept to the next until a client comes.
      connect_ = OVERLAPPED{};
      ResetEvent(event_.get());
      connect_.hEvent = event_.get();
      if (!ConnectNamedPipe(waiting_.get(), &connect_)) {
        const DWORD err = GetLastError();
        if (err == ERROR_IO_PENDING) {
          connecting_ = true;
        } else if (err != ERROR_PIPE_CONNECTED && err != ERROR_NO_DATA) {
          // (ERROR_NO_DATA: a client that came and left before; it reads as the end.)
          return std::unexpected(os_error("ConnectNamedPipe", err));
        }
      }
    }
    if (connecting_) {
      const auto ms = static_cast<DWORD>(std::clamp<long long>(limit.count(), 0, INFINITE - 1));
      if (WaitForSingleObject(event_.get(), ms) != WAIT_OBJECT_0) return std::unique_ptr<LocalStream>();
      connecting_ = false;
      DWORD unused = 0;
      if (!GetOverlappedResult(waiting_.get(), &connect_, &unused, FALSE) && GetLastError() != ERROR_NO_DATA)
        return std::unexpected(win32::last_os_error("ConnectNamedPipe"));
    }
    auto event = new_event();
    if (!event) return std::unexpected(event.error());
    auto stream = std::make_unique<PipeStream>(std::move(waiting_), std::move(*event));
    // The next client finds an instance waiting.
    if (auto next = new_instance(pipe_, false)) waiting_ = std::move(*next);
    return std::unique_ptr<LocalStream>(std::move(stream));
  }

 private:
  std::wstring pipe_;
  UniqueHandle waiting_;  // the instance the next client takes
  UniqueHandle event_;    // the pending connect's completion
  OVERLAPPED connect_{};
  bool connecting_ = false;
};

// The pipe a rendezvous file names; none when the path holds no file of ours.
std::optional<std::wstring> rendezvous_pipe(const OsResult<std::string>& content) {
  if (!content || !content->starts_with(kRendezvousMark) || !content->ends_with("\n")) return std::nullopt;
  const std::string name = content->substr(kRendezvousMark.size(), content->size() - kRendezvousMark.size() - 1);
  if (name.empty() || name.find_first_of("\\/\n") != std::string::npos) return std::nullopt;
  return win32::pipe_path(name);
}

// Whether anybody serves the pipe: WaitNamedPipeW fails with
// ERROR_FILE_NOT_FOUND only when no instance of the name exists.
bool served(const std::wstring& pipe) {
  return WaitNamedPipeW(pipe.c_str(), 1) || GetLastError() != ERROR_FILE_NOT_FOUND;
}

// A name nobody else uses: this process, the moment, a counter.
std::string fresh_pipe_name() {
  static std::atomic<unsigned> counter{0};
  return "morvane-local-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()) + "-" +
         std::to_string(counter.fetch_add(1));
}

}  // namespace

OsResult<std::unique_ptr<LocalListener>> local_listen(std::string_view path_text) {
  const std::string path(path_text);
  if (auto attrs = file_attributes(path)) {
    auto pipe = attrs->is_directory || attrs->is_link ? std::nullopt : rendezvous_pipe(read_file_at_most(path, 512));
    if (!pipe) return std::unexpected(os_error("CreateFileW", ERROR_ALREADY_EXISTS));
    if (served(*pipe)) return std::unexpected(os_error("CreateNamedPipeW", kWsaAddressInUse));
    if (auto gone = remove_file(path); !gone) return std::unexpected(gone.error());
  } else if (!attrs.error().not_found) {
    return std::unexpected(attrs.error());
  }
  const std::string name = fresh_pipe_name();
  auto first = new_instance(win32::pipe_path(name), true);
  if (!first) return std::unexpected(first.error());
  auto event = new_event();
  if (!event) return std::unexpected(event.error());
  // Placed in one step that fails when another listener came first.
  const std::string temporary = path + "." + name + ".tmp";
  if (auto w = write_file_private(temporary, std::string(kRendezvousMark) + name + "\n"); !w)
    return std::unexpected(w.error());
  if (auto placed = rename_no_replace(temporary, path); !placed) {
    (void)remove_file(temporary);
    return std::unexpected(os_error("MoveFileW", kWsaAddressInUse));
  }
  return std::make_unique<PipeListener>(win32::pipe_path(name), std::move(*first), std::move(*event));
}

OsResult<std::unique_ptr<LocalStream>> local_connect(std::string_view path_text) {
  const std::string path(path_text);
  auto content = read_file_at_most(path, 512);
  if (!content) return std::unexpected(content.error());
  auto pipe = rendezvous_pipe(content);
  if (!pipe) return std::unexpected(os_error("CreateFileW", kWsaConnectionRefused));
  // A busy instance is waited for briefly: the listener makes the next one
  // as soon as it takes a client.
  const ULONGLONG give_up = GetTickCount64() + 2000;
  for (;;) {
    UniqueHandle h(CreateFileW(pipe->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED, nullptr));
    if (h) {
      auto event = new_event();
      if (!event) return std::unexpected(event.error());
      return std::unique_ptr<LocalStream>(new PipeStream(std::move(h), std::move(*event)));
    }
    const DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND) return std::unexpected(os_error("CreateFileW", kWsaConnectionRefused));
    const ULONGLONG now = GetTickCount64();
    if (err != ERROR_PIPE_BUSY || now >= give_up) return std::unexpected(os_error("CreateFileW", err));
    WaitNamedPipeW(pipe->c_str(), static_cast<DWORD>(give_up - now));
  }
}

}  // namespace morvane::platform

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

#include <algorithm>
#include <atomic>
#include <optional>

#include "platform/win32/os_error.h"
#include "platform/win32/overlapped_io.h"
#include "platform/win32/pipe_instance.h"
#include "platform/win32/pipe_path.h"
#include "platform/win32/pipe_open.h"
#include "platform/win32/unique_handle.h"

namespace morvane::platform {

namespace {

using win32::os_error;
using win32::OverlappedCall;
using win32::UniqueHandle;

constexpr std::string_view kRendezvousMark = "morvane local socket ";
constexpr DWORD kBuffer = 65536;
constexpr std::size_t kMaxFrame = 1u << 20;  // a longer write goes as several frames
constexpr DWORD kWsaAddressInUse = 10048;    // WSAEADDRINUSE, as bind() answers for a live socket
constexpr DWORD kWsaConnectionRefused = 10061;  // WSAECONNREFUSED: nobody listens

bool is_end_of_stream(DWORD code) {
  return code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED || code == ERROR_NO_DATA;
}

class PipeStream final : public LocalStream {
 public:
  PipeStream(UniqueHandle pipe, OverlappedCall io) : pipe_(std::move(pipe)), io_(std::move(io)) {}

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
      auto n = io_.run(pipe_.get(), [&](OVERLAPPED* ov) {
        return WriteFile(pipe_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, ov);
      }, {});
      if (!n) return std::unexpected(n.error());
      bytes.remove_prefix(*n);
    }
    return {};
  }

  // Up to `size` bytes; 0 when the peer has closed its end.
  OsResult<DWORD> read_raw(char* into, DWORD size) {
    auto n = io_.run(pipe_.get(), [&](OVERLAPPED* ov) { return ReadFile(pipe_.get(), into, size, nullptr, ov); },
                     {});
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
  OverlappedCall io_;
  std::uint32_t frame_left_ = 0;  // bytes of the current frame still to read
  bool ended_ = false;            // the peer's empty frame, or its close, was read
};

// One instance of the socket's pipe; the first refuses a name that exists.
OsResult<UniqueHandle> new_instance(const std::wstring& pipe, bool first) {
  NamedPipeParams params;
  params.first_instance = first;
  return win32::create_pipe_instance(pipe, params);
}

class PipeListener final : public LocalListener {
 public:
  PipeListener(std::wstring pipe, UniqueHandle waiting, std::unique_ptr<win32::PendingConnect> connect)
      : pipe_(std::move(pipe)), waiting_(std::move(waiting)), connect_(std::move(connect)) {}
  ~PipeListener() override { connect_->cancel(); }  // before the waiting instance closes
  PipeListener(const PipeListener&) = delete;
  PipeListener& operator=(const PipeListener&) = delete;

  OsResult<std::unique_ptr<LocalStream>> accept(std::chrono::milliseconds limit) override {
    if (!waiting_) {
      auto next = new_instance(pipe_, false);
      if (!next) return std::unexpected(next.error());
      waiting_ = std::move(*next);
    }
    // The connect stays pending from one accept to the next until a client comes.
    auto came = connect_->wait(waiting_.get(), {std::chrono::steady_clock::now() + limit, nullptr});
    if (!came) return std::unexpected(came.error());
    if (!*came) return std::unique_ptr<LocalStream>();
    auto io = OverlappedCall::make();
    if (!io) return std::unexpected(io.error());
    auto stream = std::make_unique<PipeStream>(std::move(waiting_), std::move(*io));
    // The next client finds an instance waiting.
    if (auto next = new_instance(pipe_, false)) waiting_ = std::move(*next);
    return std::unique_ptr<LocalStream>(std::move(stream));
  }

 private:
  std::wstring pipe_;
  UniqueHandle waiting_;  // the instance the next client takes
  std::unique_ptr<win32::PendingConnect> connect_;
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
    if (!pipe) return std::unexpected(os_error(ERROR_ALREADY_EXISTS));
    if (served(*pipe)) return std::unexpected(os_error(kWsaAddressInUse));
    if (auto gone = remove_file(path); !gone) return std::unexpected(gone.error());
  } else if (!attrs.error().not_found) {
    return std::unexpected(attrs.error());
  }
  const std::string name = fresh_pipe_name();
  auto first = new_instance(win32::pipe_path(name), true);
  if (!first) return std::unexpected(first.error());
  auto connect = win32::PendingConnect::make();
  if (!connect) return std::unexpected(connect.error());
  // Placed in one step that fails when another listener came first.
  const std::string temporary = path + "." + name + ".tmp";
  if (auto w = write_file_private(temporary, std::string(kRendezvousMark) + name + "\n"); !w)
    return std::unexpected(w.error());
  if (auto placed = rename_no_replace(temporary, path); !placed) {
    (void)remove_file(temporary);
    return std::unexpected(os_error(kWsaAddressInUse));
  }
  return std::make_unique<PipeListener>(win32::pipe_path(name), std::move(*first), std::move(*connect));
}

OsResult<std::unique_ptr<LocalStream>> local_connect(std::string_view path_text) {
  const std::string path(path_text);
  auto content = read_file_at_most(path, 512);
  if (!content) return std::unexpected(content.error());
  auto pipe = rendezvous_pipe(content);
  if (!pipe) return std::unexpected(os_error(kWsaConnectionRefused));
  // A busy instance is waited for briefly: the listener makes the next one
  // as soon as it takes a client.
  auto h = win32::open_pipe_client(*pipe, FILE_FLAG_OVERLAPPED, std::chrono::steady_clock::now() + win32::kPipeBusyWait);
  if (!h) {
    if (h.error().code == ERROR_FILE_NOT_FOUND) return std::unexpected(os_error(kWsaConnectionRefused));
    return std::unexpected(h.error());
  }
  auto io = OverlappedCall::make();
  if (!io) return std::unexpected(io.error());
  return std::unique_ptr<LocalStream>(new PipeStream(std::move(*h), std::move(*io)));
}

}  // namespace morvane::platform

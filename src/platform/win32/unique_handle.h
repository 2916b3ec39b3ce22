// Owners of Win32 objects, each released by its own function: a kernel
// HANDLE (CloseHandle), memory the system allocated for us (LocalFree), a
// directory search (FindClose), a registry key (RegCloseKey), a GDI object
// (DeleteObject) and an icon (DestroyIcon). Private to the win32 backend.
#pragma once

#include <windows.h>

#include <utility>

namespace morvane::platform::win32 {

// One owner of a value of type T that Traits::release gives back to the
// system; Traits::adopt maps the values that mean "none" to T{}.
template <class T, class Traits>
class UniqueOf {
 public:
  UniqueOf() = default;
  explicit UniqueOf(T v) : v_(Traits::adopt(v)) {}
  UniqueOf(UniqueOf&& o) noexcept : v_(std::exchange(o.v_, T{})) {}
  UniqueOf& operator=(UniqueOf&& o) noexcept {
    if (this != &o) reset(std::exchange(o.v_, T{}));
    return *this;
  }
  UniqueOf(const UniqueOf&) = delete;
  UniqueOf& operator=(const UniqueOf&) = delete;
  ~UniqueOf() { reset(); }

  T get() const { return v_; }
  explicit operator bool() const { return v_ != T{}; }
  void reset(T v = T{}) {
    if (v_ != T{}) Traits::release(v_);
    v_ = Traits::adopt(v);
  }

 private:
  T v_{};
};

struct HandleTraits {
  // INVALID_HANDLE_VALUE (CreateFileW's failure) and null both mean "no handle".
  static HANDLE adopt(HANDLE h) { return h == INVALID_HANDLE_VALUE ? nullptr : h; }
  static void release(HANDLE h) { CloseHandle(h); }
};
using UniqueHandle = UniqueOf<HANDLE, HandleTraits>;

struct FindTraits {
  static HANDLE adopt(HANDLE h) { return h == INVALID_HANDLE_VALUE ? nullptr : h; }
  static void release(HANDLE h) { FindClose(h); }
};
// FindFirstFileExW's search handle.
using UniqueFind = UniqueOf<HANDLE, FindTraits>;

template <class P>
struct LocalTraits {
  static P adopt(P p) { return p; }
  static void release(P p) { LocalFree(reinterpret_cast<HLOCAL>(p)); }
};
// A block the system allocated with LocalAlloc for the caller to free
// (FormatMessageW's text, a converted SID or security descriptor,
// CommandLineToArgvW's array).
template <class P>
using UniqueLocal = UniqueOf<P, LocalTraits<P>>;

struct KeyTraits {
  static HKEY adopt(HKEY k) { return k; }
  static void release(HKEY k) { RegCloseKey(k); }
};
using UniqueKey = UniqueOf<HKEY, KeyTraits>;

template <class G>
struct GdiTraits {
  static G adopt(G g) { return g; }
  static void release(G g) { DeleteObject(g); }
};
// A bitmap, brush, pen, font or region.
template <class G>
using UniqueGdi = UniqueOf<G, GdiTraits<G>>;

struct IconTraits {
  static HICON adopt(HICON i) { return i; }
  static void release(HICON i) { DestroyIcon(i); }
};
using UniqueIcon = UniqueOf<HICON, IconTraits>;

}  // namespace morvane::platform::win32

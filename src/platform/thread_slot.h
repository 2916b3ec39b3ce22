// Objects of one thread: made on the thread's first use and destroyed when
// the thread ends. C++ thread_local would do, but MinGW-w64's runtime runs the
// destructors of thread_local objects after it has freed the thread's
// emulated TLS, and a thread ending with such an object crashes; so each
// backend keeps the objects in a slot of its own thread-end mechanism
// (pthread keys here; FlsAlloc with a callback on Windows, which the system
// calls as the thread exits).
#pragma once

#include <cstdint>
#include <memory>

namespace morvane::platform {

using ThreadSlotDestroy = void (*)(void*);

// A slot for one pointer per thread; `destroy` is called on a thread's
// pointer when that thread ends. Slots live as long as the process.
struct ThreadSlotKey {
  std::uintptr_t value = 0;
};
ThreadSlotKey make_thread_slot(ThreadSlotDestroy destroy);
void* thread_slot_value(ThreadSlotKey key);
void set_thread_slot_value(ThreadSlotKey key, void* value);

// This thread's T, value-initialised on first use. Each T has one slot: give
// each use a type of its own.
template <class T>
T& this_thread_object() {
  static const ThreadSlotKey key = make_thread_slot([](void* p) { delete static_cast<T*>(p); });
  if (void* held = thread_slot_value(key)) return *static_cast<T*>(held);
  auto made = std::make_unique<T>();
  set_thread_slot_value(key, made.get());
  return *made.release();
}

}  // namespace morvane::platform

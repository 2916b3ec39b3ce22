// Win32 backend of platform/thread_slot.h: fiber-local storage (FlsAlloc
// with a callback), which Windows calls on a thread's value as the thread
// exits, independently of the C runtime's emulated TLS.
#include "platform/thread_slot.h"

#include <windows.h>

#include <cstdlib>

namespace morvane::platform {

ThreadSlotKey make_thread_slot(ThreadSlotDestroy destroy) {
  // On x86-64 the callback's calling convention is the only one there is.
  const DWORD index = FlsAlloc(destroy);
  if (index == FLS_OUT_OF_INDEXES) std::abort();  // only at start-up, out of slots
  return {index};
}

void* thread_slot_value(ThreadSlotKey key) { return FlsGetValue(static_cast<DWORD>(key.value)); }

void set_thread_slot_value(ThreadSlotKey key, void* value) { FlsSetValue(static_cast<DWORD>(key.value), value); }

}  // namespace morvane::platform

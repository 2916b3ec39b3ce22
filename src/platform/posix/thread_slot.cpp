// posix backend of platform/thread_slot.h: pthread keys, whose destructor
// runs on a thread's value when the thread exits.
#include "platform/thread_slot.h"

#include <pthread.h>

#include <cstdlib>

namespace morvane::platform {

ThreadSlotKey make_thread_slot(ThreadSlotDestroy destroy) {
  pthread_key_t key;
  if (pthread_key_create(&key, destroy) != 0) std::abort();  // only at start-up, out of keys
  return {static_cast<std::uintptr_t>(key)};
}

void* thread_slot_value(ThreadSlotKey key) { return pthread_getspecific(static_cast<pthread_key_t>(key.value)); }

void set_thread_slot_value(ThreadSlotKey key, void* value) {
  pthread_setspecific(static_cast<pthread_key_t>(key.value), value);
}

}  // namespace morvane::platform

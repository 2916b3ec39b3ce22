// Objects that one thread at a time may use and that are worth keeping
// between uses (a rasteriser face, a compressor's state): a use takes an
// idle one from the pool, or makes one, and puts it back when it ends. So
// every thread that works at the same moment has one of its own, no thread
// waits for another's work, and the pool holds no more objects than ever
// were in use at once.
//
// This stands where a thread_local cache would: MinGW-w64's runtime runs the
// destructors of thread_local objects only after it has freed the thread's
// storage (winpthreads' key destructors, emulated TLS first), so on Windows a
// thread_local that owns memory corrupts the heap when its thread ends. A
// pool depends on no thread's end. Same body for every backend.
#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace morvane::platform {

template <class T>
class LeasePool {
 public:
  // One use: the object is this lease's until it is destroyed.
  class Lease {
   public:
    Lease(LeasePool& pool, std::unique_ptr<T> object) : pool_(&pool), object_(std::move(object)) {}
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() {
      if (object_) pool_->give_back(std::move(object_));
    }
    T& operator*() const { return *object_; }
    T* operator->() const { return object_.get(); }

   private:
    LeasePool* pool_;
    std::unique_ptr<T> object_;
  };

  // An idle object, or `make()`'s (a std::unique_ptr<T>) when none is idle.
  template <class Make>
  Lease take(Make&& make) {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<T> object = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(object));
      }
    }
    return Lease(*this, make());
  }

 private:
  void give_back(std::unique_ptr<T> object) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(object));
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<T>> idle_;
};

}  // namespace morvane::platform

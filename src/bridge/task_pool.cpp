/*
 * Runs submitted tasks on detached threads that take them in order from one queue. Each worker
 * shares ownership of the queue, so its mutex and condition variable outlive the pool until the
 * last worker returns.
 */
#include "bridge/task_pool.h"

#include "core/fatal.h"
#include "platform/thread.h"

namespace morvane::bridge {

TaskPool::TaskPool(std::size_t threads) : queue_(std::make_shared<Queue>()) {
  for (std::size_t i = 0; i < threads; ++i)
    if (auto r = platform::spawn_detached([q = queue_] { work(q); }); !r)
      fatal("failed to spawn a task pool thread: " + r.error(),
            "«Морвейн» не запустился: не удалось запустить обработку команд.");
}

// Tasks not yet started are discarded and running ones are not waited for, so whatever a task
// captures must stay valid beyond the pool.
TaskPool::~TaskPool() {
  std::lock_guard lock(queue_->mutex);
  queue_->stopping = true;
  queue_->tasks.clear();
  queue_->wake.notify_all();
}

void TaskPool::submit(std::function<void()> task) {
  std::lock_guard lock(queue_->mutex);
  queue_->tasks.push_back(std::move(task));
  queue_->wake.notify_one();
}

void TaskPool::work(std::shared_ptr<Queue> queue) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(queue->mutex);
      queue->wake.wait(lock, [&] { return queue->stopping || !queue->tasks.empty(); });
      if (queue->stopping) return;
      task = std::move(queue->tasks.front());
      queue->tasks.pop_front();
    }
    // Runs outside the lock, so other workers and submit() go on meanwhile.
    task();
  }
}

}  // namespace morvane::bridge

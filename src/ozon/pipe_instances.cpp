/*
 * Counts the open instances of one pipe name and runs a thread per connected client, with both
 * kept under one mutex. An instance from make() goes back through drop() or on to serve(), whose
 * run() calls the handler unlocked, then closes the instance and marks the client done in one
 * locked step. Finished threads stay listed until a later call, or the destructor, joins them.
 */
#include "ozon/pipe_instances.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace morvane {

// A limit of 0 becomes 1, since wait_for_room would find no room even with an empty list.
PipeInstances::PipeInstances(std::string name, platform::NamedPipeParams params, std::size_t max_clients)
    : name_(std::move(name)), params_(params), max_clients_(max_clients == 0 ? 1 : max_clients) {}

PipeInstances::~PipeInstances() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    for (const Client& c : clients_)
      if (!c.done) return false;
    return true;
  });
  join_finished(lock);
}

platform::OsResult<std::unique_ptr<platform::NamedPipeInstance>> PipeInstances::make() {
  std::lock_guard lock(mutex_);
  platform::NamedPipeParams params = params_;
  params.first_instance = open_ == 0;
  auto made = platform::pipe_create_instance(name_, params);
  if (made) ++open_;
  return made;
}

void PipeInstances::close(std::unique_ptr<platform::NamedPipeInstance>& instance) {
  if (!instance) return;
  instance.reset();
  --open_;
}

void PipeInstances::drop(std::unique_ptr<platform::NamedPipeInstance> instance) {
  std::lock_guard lock(mutex_);
  close(instance);
}

void PipeInstances::run(Job& job, Client* client) {
  job.serve(*job.instance);
  std::lock_guard lock(mutex_);
  close(job.instance);
  if (client) client->done = true;
  changed_.notify_all();
}

void PipeInstances::serve(std::unique_ptr<platform::NamedPipeInstance> instance,
                          std::function<void(platform::NamedPipeInstance&)> serve) {
  // Shared, so the instance and handler are still here when the thread fails to start.
  auto job = std::make_shared<Job>(Job{std::move(instance), std::move(serve)});
  {
    std::unique_lock lock(mutex_);
    join_finished(lock);
    // A list keeps the element where it is until it is erased, which only
    // join_finished does once the thread is done with it.
    auto client = clients_.emplace(clients_.end());
    try {
      // The lock is still held, so run() cannot mark the client done before its thread is stored.
      client->thread = std::thread([this, job, client = &*client] { run(*job, client); });
      return;
    } catch (const std::system_error&) {
      clients_.erase(client);
    }
  }
  // No thread to be had: this client is served here, as one at a time.
  run(*job, nullptr);
}

bool PipeInstances::wait_for_room(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    join_finished(lock);
    if (stop.stop_requested()) return false;
    if (clients_.size() < max_clients_) return true;
    // A stop request does not notify changed_, so the wait ends by itself to look at it.
    changed_.wait_for(lock, std::chrono::milliseconds(50));
  }
}

bool PipeInstances::room_beside_one() {
  std::unique_lock lock(mutex_);
  join_finished(lock);
  return clients_.size() + 1 < max_clients_;
}

void PipeInstances::join_finished(std::unique_lock<std::mutex>& lock) {
  for (auto it = clients_.begin(); it != clients_.end();) {
    if (!it->done) {
      ++it;
      continue;
    }
    // Erased before the lock is released, so no other caller finds and joins the same thread.
    std::thread finished = std::move(it->thread);
    it = clients_.erase(it);
    // The thread has marked itself done and only returns now.
    lock.unlock();
    finished.join();
    lock.lock();
  }
}

}  // namespace morvane

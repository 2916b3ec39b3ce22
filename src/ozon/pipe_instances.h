// The instances of one named pipe that the Ozon pipe server holds, and the
// threads that serve their clients. Private to the ozon subsystem.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/pipe_server.h"

namespace morvane {

class PipeInstances {
 public:
  PipeInstances(std::string name, platform::NamedPipeParams params, std::size_t max_clients);
  // Waits for every client's thread; each ends by its client's deadline.
  ~PipeInstances();
  PipeInstances(const PipeInstances&) = delete;
  PipeInstances& operator=(const PipeInstances&) = delete;

  // A new instance waiting for its client: the first of its name (which
  // refuses a name that somebody else serves) unless one of ours is open,
  // decided under the lock that the clients' threads close theirs with, so
  // the name never passes out of our hands in between.
  platform::OsResult<std::unique_ptr<platform::NamedPipeInstance>> make();
  // Closes an instance of make() that has no client to serve.
  void drop(std::unique_ptr<platform::NamedPipeInstance> instance);
  // Serves the connected `instance` with `serve` on a thread of its own
  // (on this one when no thread can be had) and closes it after.
  void serve(std::unique_ptr<platform::NamedPipeInstance> instance,
             std::function<void(platform::NamedPipeInstance&)> serve);
  // Waits while max_clients clients are being served; false once `stop` is
  // requested.
  bool wait_for_room(const std::stop_token& stop);
  // Whether a client could be served beside one more than those being
  // served now: the room for the next instance while a connected one waits
  // to be handed to serve().
  bool room_beside_one();

 private:
  struct Client {
    std::thread thread;
    bool done = false;  // set by the thread as its last step, under the lock
  };
  struct Job {
    std::unique_ptr<platform::NamedPipeInstance> instance;
    std::function<void(platform::NamedPipeInstance&)> serve;
  };
  // Serves the job's client, then closes its instance and marks `client` done.
  void run(Job& job, Client* client);
  void close(std::unique_ptr<platform::NamedPipeInstance>& instance);
  void join_finished(std::unique_lock<std::mutex>& lock);

  const std::string name_;
  const platform::NamedPipeParams params_;
  const std::size_t max_clients_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t open_ = 0;      // instances of ours that are open
  std::list<Client> clients_;  // the threads of clients being served or done
};

}  // namespace morvane

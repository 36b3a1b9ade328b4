// A fixed number of threads that run posted tasks in order of arrival.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TaskPool {
 public:
  // Starts `threads` threads (at least one). They live until Stop(), so a
  // child process a task starts with PR_SET_PDEATHSIG is not signalled
  // early by its thread ending.
  explicit TaskPool(std::size_t threads);
  // Stop().
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues `task`; false (the task destroyed unrun) once stopping began.
  bool Post(std::function<void()> task);
  // Destroys the tasks still queued unrun, waits for those running, and
  // joins the threads. Safe to call twice.
  void Stop();

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

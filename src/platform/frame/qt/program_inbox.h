// The program thread's inbox: the window thread hands over tasks (typed lines, clicks, menu,
// mouse and dialog callbacks) and the mark that the frame window was closed. The program thread
// takes the tasks out and runs them while it waits for input; nothing else crosses the threads.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace tarvo {

class ProgramInbox {
public:
  // Adds a task (from any thread). A task with a non-zero `merge_key` replaces the last waiting
  // task when that has the same key, so that mouse moves the program has not caught up with
  // do not pile up.
  void post(std::function<void()> task, int merge_key = 0);

  // The frame window was closed: waits end once the tasks posted before are done.
  void close();
  bool closed() const;

  // On the program thread: runs waiting tasks one at a time, in order, until `done()` holds;
  // `idle` runs whenever no task waits, before the wait. Returns false when the inbox is closed
  // and empty before that.
  bool run_until(const std::function<bool()>& done, const std::function<void()>& idle = {});

private:
  struct Entry {
    std::function<void()> task;
    int merge_key = 0;
  };

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Entry> tasks_;
  bool closed_ = false;
};

}  // namespace tarvo

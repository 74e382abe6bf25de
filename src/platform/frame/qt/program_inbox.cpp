// The program thread's inbox of tasks from the window thread.
#include "platform/frame/qt/program_inbox.h"

namespace tarvo {

void ProgramInbox::post(std::function<void()> task, int merge_key) {
  {
    std::lock_guard lock(mutex_);
    // A nonzero merge key equal to the last queued task's key replaces that task, so back-to-back
    // posts with one key leave only the newest.
    if (merge_key != 0 && !tasks_.empty() && tasks_.back().merge_key == merge_key)
      tasks_.back().task = std::move(task);
    else
      tasks_.push_back({std::move(task), merge_key});
  }
  ready_.notify_all();
}

void ProgramInbox::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

bool ProgramInbox::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

bool ProgramInbox::run_until(const std::function<bool()>& done, const std::function<void()>& idle) {
  for (;;) {
    if (done()) return true;
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      // `idle` runs unlocked and only while nothing is queued and the inbox is open, so the window
      // thread can post meanwhile.
      if (idle && tasks_.empty() && !closed_) {
        lock.unlock();
        idle();
        lock.lock();
      }
      ready_.wait(lock, [this] { return !tasks_.empty() || closed_; });
      // An empty queue here means closed. Tasks queued before closing still run first.
      if (tasks_.empty()) return false;
      task = std::move(tasks_.front().task);
      tasks_.pop_front();
    }
    // The task runs unlocked, so it may post more. `done` is checked again before the next one.
    task();
  }
}

}  // namespace tarvo

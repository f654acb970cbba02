// Group commit for both stores: callers that arrive while a group is being committed queue
// up, and the first of them commits everything queued as the next group, so one commit (one
// fsync) serves many changes. A caller returns only once its group is done.
#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

namespace veltori::account {

template <typename Item>
class CommitGroups {
 public:
  // Runs `commit(items)` over a group that holds `item`, on this thread or another. `commit`
  // reports each item's outcome in the item itself; whatever it throws is rethrown to every
  // caller of that group.
  template <typename Commit>
  void submit(Item& item, Commit&& commit) {
    Waiter mine;
    mine.item = &item;
    std::unique_lock queue(mutex_);
    queue_.push_back(&mine);
    if (leading_) {
      mine.wake.wait(queue, [&] { return mine.done || mine.lead; });
    } else {
      leading_ = true;
    }
    if (!mine.done) lead(queue, mine, commit);
    if (mine.failed) std::rethrow_exception(mine.failed);
  }

 private:
  // Each waiter is woken once: when its group is done, or when the group before it is done
  // and it is first in the queue. The flags are read and written under `mutex_`.
  struct Waiter {
    Item* item = nullptr;
    bool done = false;
    bool lead = false;
    std::exception_ptr failed;
    std::condition_variable wake;
  };

  template <typename Commit>
  void lead(std::unique_lock<std::mutex>& queue, Waiter& mine, Commit& commit) {
    std::vector<Waiter*> group;
    group.swap(queue_);
    queue.unlock();
    std::vector<Item*> items;
    items.reserve(group.size());
    for (Waiter* w : group) items.push_back(w->item);
    std::exception_ptr failed;
    try {
      commit(items);
    } catch (...) {
      failed = std::current_exception();
    }
    queue.lock();
    // Notified under the lock, so no waiter can return and go away before its notification.
    for (Waiter* w : group) {
      w->done = true;
      w->failed = failed;
      if (w != &mine) w->wake.notify_one();
    }
    if (queue_.empty()) {
      leading_ = false;
    } else {
      queue_.front()->lead = true;
      queue_.front()->wake.notify_one();
    }
  }

  std::mutex mutex_;
  std::vector<Waiter*> queue_;
  bool leading_ = false;
};

}  // namespace veltori::account

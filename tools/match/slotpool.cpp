/*
 * Slot threads draw game numbers from a shared atomic counter until the numbers run out, stop_ is
 * raised or a game returns false.
 */
#include "match/slotpool.h"

#include <cassert>

void SlotPool::start(int slots, long first, long end, Game game, Retire retire)
{
    assert(threads_.empty() && slots > 0);
    next_ = first;
    end_ = end;
    running_ = slots;
    for (int s = 0; s < slots; s++)
        threads_.emplace_back([this, s, game, retire] { work(s, game, retire); });
}

void SlotPool::work(int slot, const Game& game, const Retire& retire)
{
    for (;;) {
        if (stop_)
            break;
        // Fetch and add in one step, so no two slots get the same number.
        long number = next_++;
        if (number >= end_)
            break;
        bool more = game(slot, number);
        {
            // Notifying under the mutex keeps a waiter from missing the wake-up between its check
            // and its wait.
            std::lock_guard<std::mutex> lock(mutex_);
            changed_.notify_all();
        }
        if (!more)
            break;
    }
    retire(slot);
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted down after retire, so wait() returns true only once every retire call has returned.
    running_--;
    changed_.notify_all();
}

bool SlotPool::wait(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds period)
{
    assert(lock.mutex() == &mutex_ && lock.owns_lock());
    changed_.wait_for(lock, period);
    return running_ == 0;
}

void SlotPool::join()
{
    for (std::thread& t : threads_)
        if (t.joinable())
            t.join();
}

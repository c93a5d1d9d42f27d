#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "match/slotpool.h"

namespace {

// Runs the pool as the runners do: the watcher waits until every slot has
// retired. The numbers played, in the order they ended.
struct PoolRun {
    std::vector<long> numbers;
    std::vector<int> retired;  // how often each slot retired
    std::vector<int> late;     // games each slot began with stop raised
};

PoolRun runpool(int slots, long first, long end, std::atomic<bool>& stop, const std::function<bool(long)>& more)
{
    PoolRun run;
    run.retired.assign(static_cast<size_t>(slots), 0);
    run.late.assign(static_cast<size_t>(slots), 0);
    SlotPool pool(stop);
    pool.start(
        slots, first, end,
        [&](int slot, long number) {
            if (stop) {
                std::lock_guard<std::mutex> lock(pool.mutex());
                run.late[static_cast<size_t>(slot)]++;
            }
            // Games take turns unevenly, so that slots overtake each other.
            std::this_thread::sleep_for(std::chrono::microseconds(number % 3 * 200));
            std::lock_guard<std::mutex> lock(pool.mutex());
            run.numbers.push_back(number);
            return more(number);
        },
        [&](int slot) {
            std::lock_guard<std::mutex> lock(pool.mutex());
            run.retired[static_cast<size_t>(slot)]++;
        });
    {
        std::unique_lock<std::mutex> lock(pool.mutex());
        while (!pool.wait(lock, std::chrono::milliseconds(50))) {
        }
    }
    pool.join();
    return run;
}

}  // namespace

// Every number of the schedule is played exactly once, whatever the number
// of slots, and every slot retires once.
TEST(SlotPool, PlaysEachNumberOnceOnEverySlotCount)
{
    for (int slots : {1, 3, 8, 40}) {
        std::atomic<bool> stop{false};
        PoolRun run = runpool(slots, 5, 37, stop, [](long) { return true; });
        std::multiset<long> seen(run.numbers.begin(), run.numbers.end());
        std::multiset<long> want;
        for (long n = 5; n < 37; n++)
            want.insert(n);
        EXPECT_EQ(seen, want) << slots << " slots";
        EXPECT_EQ(run.retired, std::vector<int>(static_cast<size_t>(slots), 1)) << slots << " slots";
    }
}

// A raised stop keeps every slot from taking another number; a game that
// says no more ends only its own slot.
TEST(SlotPool, StopEndsTheScheduleAndAFalseGameItsSlot)
{
    std::atomic<bool> stop{false};
    PoolRun stopped = runpool(4, 0, 1000, stop, [&](long n) {
        if (n == 10)
            stop = true;
        return true;
    });
    // Those in play when stop rose finish; a slot may begin at most the one
    // game whose number it took as stop rose (slots can take numbers far
    // past 10 before game 10 is played, so the count alone proves nothing).
    EXPECT_LT(stopped.numbers.size(), 1000u);
    for (int late : stopped.late)
        EXPECT_LE(late, 1);
    EXPECT_EQ(stopped.retired, std::vector<int>(4, 1));

    std::atomic<bool> never{false};
    PoolRun ended = runpool(3, 0, 30, never, [](long n) { return n != 4; });
    std::set<long> seen(ended.numbers.begin(), ended.numbers.end());
    EXPECT_EQ(seen.size(), ended.numbers.size());
    EXPECT_EQ(seen.size(), 30u);  // the two slots left play the rest
    EXPECT_EQ(ended.retired, std::vector<int>(3, 1));
}

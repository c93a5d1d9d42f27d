// The slots of a run of games (a match, self-play): one thread a slot, each
// taking the next game number in turn and playing it, while the caller's
// thread watches the results come in.
#pragma once

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class SlotPool {
public:
    // A game: plays number on slot holding no lock (what it keeps goes in
    // under mutex()); false ends that slot.
    using Game = std::function<bool(int slot, long number)>;
    // What a slot does once it has played its last game.
    using Retire = std::function<void(int slot)>;

    // stop, raised by anyone (a signal handler too), keeps every slot from
    // taking another number; the games in play finish as they will.
    explicit SlotPool(std::atomic<bool>& stop) : stop_(stop) {}
    ~SlotPool() { join(); }
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    // Starts the slots on the numbers first, first + 1, ... below end.
    void start(int slots, long first, long end, Game game, Retire retire);
    std::mutex& mutex() { return mutex_; }
    // Waits, lock holding mutex(), until a game ends or a slot retires, or
    // for at most period; true once every slot has retired.
    bool wait(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds period);
    // Waits for every slot to retire; call without holding mutex().
    void join();

private:
    std::atomic<bool>& stop_;
    std::atomic<long> next_{0};
    long end_ = LONG_MAX;
    std::mutex mutex_;
    std::condition_variable changed_;
    int running_ = 0;
    std::vector<std::thread> threads_;

    void work(int slot, const Game& game, const Retire& retire);
};

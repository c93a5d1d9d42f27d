/*
 * Every method holds the one mutex for its whole body, and the readers return copies, so a viewer
 * never sees a game half replaced.
 */
#include "match/matchwatch.h"

void MatchWatch::slots(int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    games_.assign(static_cast<size_t>(count), LiveGame{});
}

void MatchWatch::game(int slot, const LiveGame& g)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A slot outside the count last given to slots() is ignored.
    if (slot >= 0 && static_cast<size_t>(slot) < games_.size())
        games_[static_cast<size_t>(slot)] = g;
}

void MatchWatch::status(const std::string& line, bool finished)
{
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = line;
    finished_ = finished;
}

std::vector<LiveGame> MatchWatch::games() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return games_;
}

std::string MatchWatch::statusline() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

bool MatchWatch::finished() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

/*
 * Reports the progress of a long job from a thread of its own, while the workers only add to the
 * atomic counter. The thread wakes at intervals and draws percentage, speed and time left. One
 * mutex guards the label, the flags and the output, so a line from say never lands inside a bar
 * being drawn. finish stops and joins the thread before it draws the last state, and the
 * destructor calls it too.
 */
#include "progress/progress.h"

#include <unistd.h>

#include <cmath>

std::string formatduration(double seconds)
{
    char text[32];
    long s = std::lround(std::max(0.0, seconds));
    // Rounded to whole seconds first: 3725 gives "1h02m", the odd 5 seconds dropped, and 185 gives
    // "3m05s".
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ldh%02ldm", s / 3600, s / 60 % 60);
    else if (s >= 60)
        std::snprintf(text, sizeof text, "%ldm%02lds", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lds", s);
    return text;
}

void showstatus(FILE* out, bool terminal, const std::string& line)
{
    // The escape sequence clears what a longer earlier line left to the right.
    std::fprintf(out, terminal ? "\r%s\033[K" : "%s\n", line.c_str());
    std::fflush(out);
}

Progress::Progress(FILE* out, uint64_t total)
    : out_(out), total_(total > 0 ? total : 1), terminal_(isatty(fileno(out)) != 0),
      start_(std::chrono::steady_clock::now()), lastline_(start_)
{
    // Started in the body, once the members that loop reads are set up.
    thread_ = std::thread([this] { loop(); });
}

Progress::~Progress()
{
    finish();
}

void Progress::label(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    label_ = text;
}

void Progress::say(const std::string& line)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Wipes the bar, so that the line takes its place and the bar is redrawn below.
    if (terminal_ && !finished_)
        std::fprintf(out_, "\r\033[K");
    std::fprintf(out_, "%s\n", line.c_str());
    if (terminal_ && !finished_)
        draw(false);
    std::fflush(out_);
}

void Progress::finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A second call, such as the destructor's after an explicit finish, must not join again.
        if (stopping_)
            return;
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined with the mutex released: loop needs it to wake from its wait and see stopping_.
    thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    draw(true);
    finished_ = true;
}

void Progress::loop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // An early wake does no harm: it costs a redraw on a terminal, and elsewhere the ten
        // second check still holds.
        wake_.wait_for(lock, std::chrono::milliseconds(terminal_ ? 250 : 1000));
        if (stopping_)
            break;
        auto now = std::chrono::steady_clock::now();
        if (terminal_ || now - lastline_ >= std::chrono::seconds(10)) {
            draw(false);
            lastline_ = now;
        }
    }
}

// Called with the mutex held.
void Progress::draw(bool last)
{
    // Capped, since a count past the total would make total_ - d wrap round to a huge number.
    uint64_t d = std::min(done.load(std::memory_order_relaxed), total_);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    double fraction = static_cast<double>(d) / static_cast<double>(total_);
    double rate = seconds > 0 ? static_cast<double>(d) / seconds : 0;
    // With 250 of 1000 done in 10 seconds the rate is 25, so 750 / 25 gives "30s left". The last
    // draw, or one with nothing done yet, shows the time elapsed instead.
    std::string left =
        rate > 0 && !last ? formatduration(static_cast<double>(total_ - d) / rate) + " left" : formatduration(seconds);
    // Millions a second for a database, a count and a plain rate for the
    // slower work of a book.
    char speed[64];
    if (total_ >= 1000000)
        std::snprintf(speed, sizeof speed, "%.3g M positions/s", rate / 1e6);
    else
        std::snprintf(speed, sizeof speed, "%llu/%llu positions, %.1f/s", static_cast<unsigned long long>(d),
                      static_cast<unsigned long long>(total_), rate);
    char figures[160];
    std::snprintf(figures, sizeof figures, "%5.1f%%  %s  %s", 100 * fraction, speed, left.c_str());
    if (terminal_) {
        constexpr int WIDTH = 30;
        int filled = static_cast<int>(fraction * WIDTH);
        std::string bar(filled, '#');
        bar.resize(WIDTH, '.');
        std::fprintf(out_, "\r\033[K[%s] %s  %s", bar.c_str(), figures, label_.c_str());
        if (last)
            std::fprintf(out_, "\n");
    } else if (!last) {
        std::fprintf(out_, "progress: %s  %s\n", figures, label_.c_str());
    }
    std::fflush(out_);
}

/*
 * Serves a match's live state as JSON beside the page that shows it. Handlers are installed first,
 * then the port is bound, and only then does a thread begin accepting, so requests run on other
 * threads and read the watch, which must outlive the serving.
 */
#include "serve/matchserver.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "serve/guardedserver.h"
#include "serve/httpguard.h"

using nlohmann::json;

MatchServer::MatchServer() : http_(std::make_unique<GuardedServer>()) {}

MatchServer::~MatchServer()
{
    // A std::thread destroyed while still joinable ends the program, so it is joined here first.
    stop();
}

bool MatchServer::start(int port, const MatchWatch* watch, std::string* error)
{
    GuardedServer& s = *http_;
    guardserver(s, &port_);
    serveassets(s, "/match.html");
    s.Get("/api/match", [watch](const httplib::Request&, httplib::Response& res) {
        json games = json::array();
        int slot = 0;
        for (const LiveGame& g : watch->games())
            games.push_back({{"slot", slot++},
                             {"round", g.round},
                             {"black", g.black},
                             {"white", g.white},
                             {"start", g.start},
                             {"fen", g.fen},
                             {"moves", g.moves},
                             {"ending", g.ending}});
        json body = {{"status", watch->statusline()}, {"finished", watch->finished()}, {"games", games}};
        // Text that is not valid UTF-8 gets replacement characters; by default dump would throw.
        res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
    });
    // Set before the thread starts, as the host check reads port_ at each request.
    port_ = bindloopback(s, port, error);
    if (port_ < 0)
        return false;
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    return true;
}

void MatchServer::stop()
{
    if (http_)
        http_->stop();
    // Skipped when start failed or stop already ran, so a repeated call does no harm.
    if (thread_.joinable())
        thread_.join();
}

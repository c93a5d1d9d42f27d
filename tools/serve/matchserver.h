// tolm match --serve: a page on 127.0.0.1 that shows the games of a running
// match on their boards, with the score, the Elo difference and its
// interval, from the runner's MatchWatch.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "match/matchwatch.h"

class GuardedServer;

class MatchServer {
public:
    MatchServer();
    ~MatchServer();
    // Binds the port (0: any free one) and serves from a thread of its own.
    bool start(int port, const MatchWatch* watch, std::string* error);
    int port() const { return port_; }
    void stop();

private:
    std::unique_ptr<GuardedServer> http_;
    std::thread thread_;
    int port_ = 0;
};

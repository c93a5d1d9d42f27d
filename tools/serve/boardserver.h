// tolm serve's HTTP server: the page and its API on 127.0.0.1 only, the
// engine in a worker process behind it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "serve/boardapi.h"
#include "serve/engineworker.h"

class GuardedServer;

struct ServeSettings {
    int port = 0;                         // 0: any free port
    std::vector<std::string> workerargv;  // starts the engine's worker
    std::vector<DeckOpening> deck;        // the openings the page offers
    std::string assetfolder;              // the page's files from here, not those compiled in (debug)
};

class BoardServer {
public:
    BoardServer();
    ~BoardServer();
    // Binds the port and starts the worker; false with the reason.
    bool start(const ServeSettings& settings, std::string* error);
    int port() const { return port_; }
    // An engine text command's reply, through the worker: "" when the
    // engine does not know it or cannot be reached.
    std::string enginereply(const std::string& command);
    // Serves until stop(), from any thread.
    void run();
    void stop();

private:
    std::unique_ptr<GuardedServer> http_;
    EngineWorker worker_;
    ServeSettings settings_;
    int port_ = 0;
    void routes();
};

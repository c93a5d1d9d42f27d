// The HTTP server our pages are served by, with its connections kept on a
// short leash: the library reads a request for as long as its client keeps
// sending a byte now and then, keeps idle connections on its few threads
// and, asked to stop, waits for every client to finish. Here each
// connection has a thread of its own, a request must arrive whole within a
// few seconds and its answer be taken within a few more, a client holds a
// bounded number of connections (its oldest idle one is closed for a new
// one), and stop() ends every connection at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>

#include <httplib.h>

// Connections a client (an address) may hold at once, and all clients
// together; a browser opens six to a server.
constexpr size_t MAXCLIENTCONNECTIONS = 32;
constexpr size_t MAXCONNECTIONS = 128;
// Connections the system holds for us before we take them.
constexpr int BACKLOG = 512;
// A request must arrive whole within this from its first byte, and its
// answer be taken within this from the answer's first byte.
constexpr std::chrono::seconds REQUESTTIME{10};
// How long a connection may wait idle for its next request.
constexpr std::chrono::seconds IDLETIME{5};

class GuardedServer : public httplib::Server {
public:
    GuardedServer();

    // Once bound: the library listens with a backlog of 5, beyond which a
    // burst of connections waits a second or more for each one's SYN to
    // be sent again.
    void widenbacklog();

private:
    struct Connection {
        std::string client;  // the peer's address
        socket_t sock = INVALID_SOCKET;
        bool idle = true;                  // waiting for a request's first byte
        std::atomic<bool> closing{false};  // asked to close, for a newer one
    };
    std::mutex mutex_;
    std::list<Connection*> open_;

    bool process_and_close_socket(socket_t sock) override;
    // Registers the connection, closing the client's oldest idle one when
    // it is at its bound; false when it has no idle one to give up.
    bool admit(Connection* c);
    void leave(Connection* c);
    void setidle(Connection* c, bool idle);
    bool stopping() const { return svr_sock_ == INVALID_SOCKET; }
    friend class BoundedStream;
};

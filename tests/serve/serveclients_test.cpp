// tolm serve against clients that hold on to it: connections that send a
// request a byte at a time, hundreds that send nothing, more than one
// client may hold, and Ctrl-C while they are there. Every other request is
// still answered, and the server ends when told.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "serve/guardedserver.h"
#include "serve/servefixture.h"

using nlohmann::json;
using steady = std::chrono::steady_clock;

namespace {

// A raw connection to the server, closed with the object.
class Socket {
public:
    explicit Socket(int port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool open() const { return fd_ >= 0; }
    bool send(const std::string& bytes) const
    {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // What the server sends within seconds, up to its end; "" when it
    // sends nothing.
    std::string receive(double seconds) const
    {
        std::string got;
        readfor(seconds, &got);
        return got;
    }
    // Whether the server has closed the connection within seconds.
    bool closed(double seconds) const { return readfor(seconds, nullptr); }

private:
    int fd_ = -1;

    // Reads for up to seconds, keeping what comes in got (null: dropped);
    // true when the server ended the connection meanwhile.
    bool readfor(double seconds, std::string* got) const
    {
        auto until = steady::now() + std::chrono::duration<double>(seconds);
        while (steady::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            char block[4096];
            ssize_t n = recv(fd_, block, sizeof block, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                return true;
            if (n > 0 && got != nullptr)
                got->append(block, static_cast<size_t>(n));
        }
        return false;
    }
};

// Clients that send one request each a byte at a time, in their own
// thread, until stopped or cut off.
class Tricklers {
public:
    Tricklers(int port, size_t count) : port_(port)
    {
        for (size_t i = 0; i < count; i++)
            sockets_.push_back(std::make_unique<Socket>(port));
        thread_ = std::thread([this] {
            std::string request = "GET /api/engine HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                                  "\r\nX-Slow: " + std::string(4000, 'x') + "\r\n\r\n";
            for (size_t at = 0; at < request.size() && !stop_; at++) {
                for (auto& s : sockets_)
                    s->send(request.substr(at, 1));
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
        });
    }
    ~Tricklers()
    {
        stop_ = true;
        thread_.join();
    }
    std::vector<std::unique_ptr<Socket>>& sockets() { return sockets_; }

private:
    int port_;
    std::vector<std::unique_ptr<Socket>> sockets_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The threads the HTTP library serves with by itself: more slow clients
// than this held every other request back.
size_t librarythreads()
{
    unsigned n = std::thread::hardware_concurrency();
    return std::max<size_t>(8, n > 0 ? n - 1 : 0);
}

// A client of its own that gives up after seconds.
httplib::Result quickget(int port, const std::string& path, double seconds)
{
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(std::chrono::duration<double>(seconds));
    c.set_read_timeout(std::chrono::duration<double>(seconds));
    return c.Get(path.c_str());
}

TEST(ServeClients, SlowClientsHoldUpNobodyAndAreCutOff)
{
    ServeProcess server;
    ASSERT_TRUE(server.start());
    // More than the library's threads, fewer than a client may hold.
    size_t count = std::min(librarythreads() + 2, MAXCLIENTCONNECTIONS - 4);
    Tricklers slow(server.port(), count);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int i = 0; i < 10; i++) {
        auto r = quickget(server.port(), "/api/engine", 3);
        ASSERT_TRUE(r) << "request " << i << " was held up by " << count << " slow clients";
        EXPECT_EQ(r->status, 200);
    }
    // Each has its request's time, then is cut off for good: the bytes it
    // goes on sending start no second request.
    auto cut = steady::now();
    for (auto& s : slow.sockets())
        EXPECT_TRUE(s->closed(REQUESTTIME.count() + 8));
    EXPECT_LT(steady::now() - cut, REQUESTTIME + std::chrono::seconds(8));
}

TEST(ServeClients, IdleConnectionsGiveWayAndAClientHoldsABoundedNumber)
{
    ServeProcess server;
    ASSERT_TRUE(server.start());
    std::vector<std::unique_ptr<Socket>> idle;
    for (int i = 0; i < 300; i++) {
        idle.push_back(std::make_unique<Socket>(server.port()));
        ASSERT_TRUE(idle.back()->open()) << i;
    }
    auto r = quickget(server.port(), "/api/engine", 5);
    ASSERT_TRUE(r) << "a request waited behind 300 idle connections";
    EXPECT_EQ(r->status, 200);
    // The oldest idle ones were closed for the newer: the client holds no
    // more than its bound (once those told to close have seen it).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    size_t open = 0;
    for (auto& s : idle)
        open += s->closed(0.05) ? 0 : 1;
    EXPECT_LE(open, MAXCLIENTCONNECTIONS) << "of 300";
    EXPECT_GT(open, 0u);
    idle.clear();

    // With every connection it may hold busy in a request, a client's next
    // one is told so at once, and served again once they are gone.
    {
        std::vector<std::unique_ptr<Socket>> busy;
        for (size_t i = 0; i < MAXCLIENTCONNECTIONS; i++) {
            busy.push_back(std::make_unique<Socket>(server.port()));
            ASSERT_TRUE(busy.back()->send("GET /api/engine HTTP/1.1\r\n"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Socket extra(server.port());
        ASSERT_TRUE(
            extra.send("GET /api/engine HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n"));
        std::string answer = extra.receive(3);
        EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
        EXPECT_NE(answer.find("too many connections from 127.0.0.1"), std::string::npos) << answer;
    }
    auto again = steady::now();
    for (;;) {
        auto served = quickget(server.port(), "/api/engine", 3);
        if (served && served->status == 200)
            break;
        ASSERT_LT(steady::now() - again, std::chrono::seconds(10));
    }
}

TEST(ServeClients, CtrlCDoesNotWaitForClients)
{
    ServeProcess server;
    ASSERT_TRUE(server.start());
    pid_t worker = server.workerpid();
    ASSERT_GT(worker, 0);
    Tricklers slow(server.port(), 3);
    Socket idle(server.port());
    // One waiting for its answer from the engine, too.
    std::thread settings([&] { quickget(server.port(), "/api/settings", 10); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(server.interrupt(8), 0) << "the server waited for its clients";
    settings.join();
    EXPECT_NE(kill(worker, 0), 0) << "the worker is gone";
    EXPECT_TRUE(idle.closed(1));
}

}  // namespace

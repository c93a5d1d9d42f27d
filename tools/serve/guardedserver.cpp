#include "serve/guardedserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

namespace {

using clock = std::chrono::steady_clock;

// Waits are cut into slices this long, so that a stop or a newer
// connection's claim is seen soon.
constexpr int SLICEMS = 100;

// Requests one connection serves before it is closed.
constexpr size_t REQUESTSPERCONNECTION = 100;

// A thread for each connection, so that a slow one delays nobody else;
// shutdown waits for them all, which stop() has ended.
class ConnectionThreads : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_++;
        }
        auto body = [this, fn = std::move(fn)] {
            fn();
            std::lock_guard<std::mutex> lock(mutex_);
            if (--running_ == 0)
                ended_.notify_all();
        };
        try {
            std::thread(body).detach();
        } catch (const std::system_error&) {
            // No thread to be had: this one serves it, briefly, as the
            // connection is refused or cut at its time limits.
            body();
        }
    }
    void shutdown() override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ended_.wait(lock, [this] { return running_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    size_t running_ = 0;
};

std::string peeraddress(socket_t sock, int* port)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    *port = -1;
    if (getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return "";
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        auto* in = reinterpret_cast<sockaddr_in*>(&address);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        *port = ntohs(in->sin_port);
    } else if (address.ss_family == AF_INET6) {
        auto* in = reinterpret_cast<sockaddr_in6*>(&address);
        inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
        *port = ntohs(in->sin6_port);
    }
    return text;
}

std::string localaddress(socket_t sock, int* port)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    *port = -1;
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET)
        return "";
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    *port = ntohs(address.sin_port);
    return text;
}

}  // namespace

// The socket as the library reads and writes it, within the request's
// deadlines, and cut off at once when the server stops or the connection
// is claimed for a newer one.
class BoundedStream : public httplib::Stream {
public:
    BoundedStream(GuardedServer* server, GuardedServer::Connection* c, socket_t sock)
        : server_(server), connection_(c), sock_(sock)
    {
    }

    // A new request: its bytes must come by the deadline.
    void nextrequest()
    {
        readby_ = clock::now() + REQUESTTIME;
        writing_ = false;
    }

    // Waits, in slices, for the socket to be ready; false at the deadline,
    // on a stop or a claim.
    bool wait(short events, clock::time_point until) const
    {
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - clock::now()).count();
            if (server_->stopping() || connection_->closing || left <= 0)
                return cutoff();
            pollfd fd{sock_, events, 0};
            int r = poll(&fd, 1, static_cast<int>(std::min<long long>(left, SLICEMS)));
            if (r > 0)
                return true;
            if (r < 0 && errno != EINTR)
                return cutoff();
        }
    }

    // Whether a wait gave up: the library may still answer what it read
    // (400 for half a request), but the connection then closes, or a client
    // that keeps sending a byte now and then would have it for ever.
    bool cut() const { return cut_; }

    bool is_readable() const override { return start_ < buffer_.size() || wait(POLLIN, readby_); }
    bool is_writable() const override { return wait(POLLOUT, writing_ ? writeby_ : clock::now() + REQUESTTIME); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (start_ == buffer_.size()) {
            if (!wait(POLLIN, readby_))
                return -1;
            buffer_.resize(4096);
            ssize_t n;
            while ((n = recv(sock_, buffer_.data(), buffer_.size(), 0)) < 0 && errno == EINTR) {
            }
            buffer_.resize(n > 0 ? static_cast<size_t>(n) : 0);
            start_ = 0;
            if (n <= 0)
                return n;
        }
        size_t n = std::min(size, buffer_.size() - start_);
        std::copy_n(buffer_.data() + start_, n, ptr);
        start_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (!writing_) {
            writing_ = true;
            writeby_ = clock::now() + REQUESTTIME;
        }
        if (!wait(POLLOUT, writeby_))
            return -1;
        ssize_t n;
        while ((n = send(sock_, ptr, size, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
        }
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { ip = peeraddress(sock_, &port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { ip = localaddress(sock_, &port); }
    socket_t socket() const override { return sock_; }

    // Bytes of a next request already read with this one.
    bool buffered() const { return start_ < buffer_.size(); }

private:
    bool cutoff() const
    {
        cut_ = true;
        return false;
    }
    mutable bool cut_ = false;
    GuardedServer* server_;
    GuardedServer::Connection* connection_;
    socket_t sock_;
    std::string buffer_;
    size_t start_ = 0;
    clock::time_point readby_ = clock::now(), writeby_ = clock::now();
    bool writing_ = false;
};

GuardedServer::GuardedServer()
{
    new_task_queue = [] { return new ConnectionThreads; };
}

void GuardedServer::widenbacklog()
{
    // Listening again on a listening socket changes its backlog.
    socket_t sock = svr_sock_;
    if (sock != INVALID_SOCKET)
        ::listen(sock, BACKLOG);
}

namespace {

// What a connection waiting for its next request is doing, as its socket
// says now: its thread may not have looked yet.
enum class Waiting { Idle, Sent, Gone };

Waiting peek(socket_t sock)
{
    char byte;
    ssize_t n = recv(sock, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0)
        return Waiting::Sent;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return Waiting::Idle;
    return Waiting::Gone;
}

}  // namespace

bool GuardedServer::admit(Connection* c)
{
    std::lock_guard<std::mutex> lock(mutex_);
    size_t all = 0, mine = 0;
    Connection *oldestidle = nullptr, *oldestmine = nullptr;
    // Those already asked to close do not count: they are leaving; nor do
    // those whose client has gone. One that has a request waiting is busy.
    // (A registered connection's socket stays open until it leaves.)
    for (Connection* o : open_) {
        Waiting w = o->idle ? peek(o->sock) : Waiting::Sent;
        if (o->closing || w == Waiting::Gone)
            continue;
        bool idle = w == Waiting::Idle;
        all++;
        if (idle && oldestidle == nullptr)
            oldestidle = o;
        if (o->client == c->client) {
            mine++;
            if (idle && oldestmine == nullptr)
                oldestmine = o;
        }
    }
    Connection* giveup = nullptr;
    if (mine >= MAXCLIENTCONNECTIONS)
        giveup = oldestmine;
    else if (all >= MAXCONNECTIONS)
        giveup = oldestidle;
    else
        giveup = c;  // room for it
    if (giveup == nullptr)
        return false;
    if (giveup != c)
        giveup->closing = true;
    open_.push_back(c);
    return true;
}

void GuardedServer::leave(Connection* c)
{
    std::lock_guard<std::mutex> lock(mutex_);
    open_.remove(c);
}

void GuardedServer::setidle(Connection* c, bool idle)
{
    std::lock_guard<std::mutex> lock(mutex_);
    c->idle = idle;
}

bool GuardedServer::process_and_close_socket(socket_t sock)
{
    Connection c;
    int port;
    c.client = peeraddress(sock, &port);
    c.sock = sock;
    bool served = false;
    if (!admit(&c)) {
        // Every connection of the client is busy with a request: this one
        // is told so at once rather than kept waiting.
        std::string body =
            nlohmann::json{{"error", "too many connections from " + c.client + "; try again shortly"}}.dump();
        std::string answer = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\nRetry-After: 1\r\n\r\n" + body;
        (void)!send(sock, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    } else {
        // An answer's head and body go in two writes: without this the
        // body waits for the client's delayed acknowledgement of the head.
        int yes = 1;
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        BoundedStream stream(this, &c, sock);
        for (size_t n = 0; n < REQUESTSPERCONNECTION; n++) {
            if (!stream.buffered() && !stream.wait(POLLIN, clock::now() + IDLETIME))
                break;
            setidle(&c, false);
            stream.nextrequest();
            bool closed = false;
            served = process_request(stream, n + 1 == REQUESTSPERCONNECTION || stopping(), closed, nullptr);
            if (!served || closed || stream.cut())
                break;
            setidle(&c, true);
        }
        leave(&c);
    }
    shutdown(sock, SHUT_RDWR);
    close(sock);
    return served;
}

#include "serve/httpguard.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "serve/assetfolder.h"
#include "serve/assets.h"
#include "serve/guardedserver.h"

namespace {

void senderror(httplib::Response& res, int status, const std::string& message)
{
    res.status = status;
    res.set_content(nlohmann::json{{"error", message}}.dump(), "application/json");
}

}  // namespace

void guardserver(httplib::Server& s, const int* port)
{
    s.set_payload_max_length(MAXBODY);
    // A page elsewhere must not drive the engine through the user's
    // browser: only requests addressed to us by our own name, and from our
    // own page when a browser says where they come from, are served. Names
    // other than these (DNS rebinding) are refused too.
    s.set_pre_routing_handler([port](const httplib::Request& req, httplib::Response& res) {
        std::string own = std::to_string(*port);
        std::string host = req.get_header_value("Host");
        if (host != "127.0.0.1:" + own && host != "localhost:" + own) {
            senderror(res, 403, "this server answers only requests addressed to 127.0.0.1:" + own);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.has_header("Origin")) {
            std::string origin = req.get_header_value("Origin");
            if (origin != "http://127.0.0.1:" + own && origin != "http://localhost:" + own) {
                senderror(res, 403, "requests from other sites are refused");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        if (req.method == "POST" && req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
            senderror(res, 400, "the request body must be JSON (Content-Type: application/json)");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'");
    });
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty())
            return;
        if (res.status == 413)
            senderror(res, 413, "the request body is larger than " + std::to_string(MAXBODY) + " bytes");
        else if (res.status == 404)
            senderror(res, 404, "no such page");
        else
            senderror(res, res.status, "the request cannot be served");
    });
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        senderror(res, 500, "the server failed on this request");
    });
}

void serveassets(httplib::Server& s, const std::string& home, const std::string& folder)
{
    // Only the files compiled in, or those of the one folder by name: no
    // path from a request reaches the file system.
    s.Get(R"(/[A-Za-z0-9_.\-]*)", [home, folder](const httplib::Request& req, httplib::Response& res) {
        std::string path = req.path == "/" ? home : req.path;
        std::string content;
        if (!folder.empty() && readfolderasset(folder, path.substr(1), &content)) {
            res.set_content(content, assettype(path));
            return;
        }
        const Asset* a = folder.empty() ? findasset(path) : nullptr;
        if (a == nullptr) {
            senderror(res, 404, "no such page");
            return;
        }
        res.set_content(reinterpret_cast<const char*>(a->data), a->size, assettype(path));
    });
}

int bindloopback(GuardedServer& s, int port, std::string* error)
{
    // Not the library's default SO_REUSEPORT, with which a second server
    // on the same port would share its requests instead of failing.
    s.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Loopback only: the engine is not offered to the network.
    if (port == 0) {
        int bound = s.bind_to_any_port("127.0.0.1");
        if (bound < 0) {
            *error = "cannot listen on 127.0.0.1";
            return -1;
        }
        s.widenbacklog();
        return bound;
    }
    if (!s.bind_to_port("127.0.0.1", port)) {
        *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + " (in use?)";
        return -1;
    }
    s.widenbacklog();
    return port;
}

// What every server of ours does to each request before and after its
// handler: refuse other hosts and origins, bound and check bodies, add the
// headers that keep the page in its own window, and serve the page's files
// from the command itself.
#pragma once

#include <cstddef>
#include <string>

namespace httplib {
class Server;
}
class GuardedServer;

// The largest request body taken; a game of many hundred moves as PDN fits
// many times over.
constexpr size_t MAXBODY = 1 << 20;

// Installs the checks. port points at the port the server listens on, read
// at each request (it is known only once bound).
void guardserver(httplib::Server& server, const int* port);

// Serves the page's files by name, home at "/": those compiled in, or
// with a folder, that folder's (see serve/assetfolder.h).
void serveassets(httplib::Server& server, const std::string& home, const std::string& folder = "");

// Binds 127.0.0.1:port (any free port when 0); the port, or -1 with the
// reason.
int bindloopback(GuardedServer& server, int port, std::string* error);

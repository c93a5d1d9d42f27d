// A tolm serve process of a test's own, on a free port, in a scratch
// folder, with the HTTP client that talks to it as the page would.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

class ServeProcess {
public:
    // Starts tolm [--engine LIBRARY] serve --port 0 [SERVEARGS] with the
    // extra environment entries, once prepare (when given) has filled its
    // data folder; false when it printed no address.
    bool start(const std::string& library = "", const std::vector<std::string>& env = {},
               const std::vector<std::string>& serveargs = {},
               const std::function<void(const std::string& folder)>& prepare = nullptr);
    // The scratch folder it runs in (its data folder).
    const std::string& folder() const { return folder_; }
    ~ServeProcess();

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // The worker process the server started.
    pid_t workerpid() const;
    // Sends SIGINT and waits up to seconds; the exit status, or -1 when it
    // did not end.
    int interrupt(double seconds);

    // Requests as the page sends them.
    httplib::Result post(const std::string& path, const nlohmann::json& body);
    httplib::Result postraw(const std::string& path, const std::string& body,
                            const std::string& type = "application/json", const httplib::Headers& headers = {});
    httplib::Result get(const std::string& path, const httplib::Headers& headers = {});
    // GET /api/engine until the job is done (or seconds pass).
    nlohmann::json waitdone(int job, double seconds);
    // Line n (from 1, the address) the server printed on standard output,
    // waiting up to seconds for it; empty when it did not come.
    std::string printed(size_t n, double seconds);

private:
    std::string folder_;
    pid_t pid_ = -1;
    int port_ = 0;
    int out_ = -1;        // its standard output, kept open so that it can always write
    std::string output_;  // what it printed, as far as read
    std::unique_ptr<httplib::Client> client_;
};

// Fills a data folder with the shipped book and the test suite's endgame
// database, for a server that finds both.
void withbookanddatabase(const std::string& folder);

// The body of a result as JSON (null when there is none).
nlohmann::json body(const httplib::Result& r);

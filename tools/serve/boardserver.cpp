#include "serve/boardserver.h"

#include <cmath>
#include <cstdio>
#include <thread>

#include <httplib.h>

#include "notation/fen.h"
#include "process/processors.h"
#include "search/searchthreads.h"
#include "serve/guardedserver.h"
#include "serve/httpguard.h"
#include "serve/reportinfo.h"

using nlohmann::json;

namespace {

void sendjson(httplib::Response& res, int status, const json& body)
{
    res.status = status;
    // Text from files (PDN tags) may not be UTF-8; it is sent with
    // replacement characters rather than refused.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void senderror(httplib::Response& res, int status, const std::string& message)
{
    sendjson(res, status, {{"error", message}});
}

// The request's JSON object, or false with a 400 sent.
bool readbody(const httplib::Request& req, httplib::Response& res, json* body)
{
    *body = json::parse(req.body, nullptr, false);
    if (body->is_discarded()) {
        senderror(res, 400, "malformed JSON in the request body");
        return false;
    }
    if (!body->is_object()) {
        senderror(res, 400, "the request must be a JSON object");
        return false;
    }
    return true;
}

void sendanswer(httplib::Response& res, const ApiAnswer& a)
{
    sendjson(res, a.status, a.body);
}

// The FEN a request names, as we write it; false with a 400 sent.
bool readfen(const json& body, httplib::Response& res, std::string* fen)
{
    auto it = body.find("fen");
    if (it == body.end() || !it->is_string()) {
        senderror(res, 400, "the request has no \"fen\" string");
        return false;
    }
    Position p;
    int colour;
    std::string error;
    if (!parsefen(it->get<std::string>(), &p, &colour, &error)) {
        senderror(res, 400, "bad FEN: " + error);
        return false;
    }
    *fen = formatfen(p, colour);
    return true;
}

void sendask(httplib::Response& res, Ask ask, int job)
{
    switch (ask) {
    case Ask::Started:
        sendjson(res, 200, {{"job", job}});
        break;
    // One search at a time: the page waits for the running one or stops it.
    case Ask::Busy:
        senderror(res, 409, "the engine is busy: stop the running search first");
        break;
    case Ask::Down:
        senderror(res, 503, "the engine is being started again; try once more");
        break;
    case Ask::Refused:
        senderror(res, 400, "refused");
        break;
    }
}

// The job's report read for the page, and what the worker said beside it.
json jobinfo(const WorkerView& v)
{
    return {{"info", reportinfo(v.report, v.fen)},
            {"book", bookmoves(v.book, v.fen)},
            {"db", dbverdict(v.db, v.fen)},
            {"eval", v.evalname},
            {"threads", v.threads}};
}

json viewjson(const WorkerView& v)
{
    json view = {{"job", v.job},     {"kind", v.kind},     {"fen", v.fen},           {"busy", v.busy},
                 {"done", v.done},   {"report", v.report}, {"move", v.move},         {"verdict", v.verdict},
                 {"error", v.error}, {"event", v.event},   {"restarts", v.restarts}, {"name", v.name}};
    view.update(jobinfo(v));
    return view;
}

// The most threads the page offers: one a processor the worker may use
// (it has the server's affinity), as the engine takes them.
long processors()
{
    return searchthreadlimit(MAXTHREADS);
}

// A move search's budget, in seconds.
constexpr double MINSECONDS = 0.001;
constexpr double MAXSECONDS = 3600;

// The settings the page may change, with their ranges (threads up to
// processors(), which stands in for the high end here).
struct Setting {
    const char* name;
    long low, high;
};
const Setting settables[] = {{"hashsize", 1, 2047}, {"book", 0, 3}, {"dbmbytes", 1, 65536}, {"threads", 1, MAXTHREADS}};

// The engine command a settings request asks for, or false with the
// reason: a number in its range, or the evaluation by name.
bool settingcommand(const json& body, std::string* command, std::string* error)
{
    auto name = body.find("name");
    auto value = body.find("value");
    if (name != body.end() && *name == "eval") {
        if (value == body.end() || (*value != "classic" && *value != "net")) {
            *error = "\"value\" of eval must be \"classic\" or \"net\"";
            return false;
        }
        *command = "set eval " + value->get<std::string>();
        return true;
    }
    const Setting* setting = nullptr;
    for (const Setting& st : settables)
        if (name != body.end() && name->is_string() && *name == st.name)
            setting = &st;
    if (setting == nullptr) {
        *error = "\"name\" must be hashsize, book, dbmbytes, threads or eval";
        return false;
    }
    long high = std::string(setting->name) == "threads" ? processors() : setting->high;
    if (value == body.end() || !value->is_number_integer() || value->get<long>() < setting->low ||
        value->get<long>() > high) {
        *error = std::string("\"value\" of ") + setting->name + " must be a whole number from " +
                 std::to_string(setting->low) + " to " + std::to_string(high) +
                 (high == setting->high ? "" : " (the processors the engine may use)");
        return false;
    }
    *command = std::string("set ") + setting->name + " " + std::to_string(value->get<long>());
    return true;
}

// What the settings' texts say in short, for the page's one-line summary:
// the database's largest piece count (0 without one) and the book's size
// (0 without one).
void settingsummary(json* out)
{
    std::string db = (*out)["dbinfo"], book = (*out)["bookinfo"];
    int pieces = 0, slots = 0;
    (*out)["dbpieces"] = std::sscanf(db.c_str(), "maxpieces %d", &pieces) == 1 ? pieces : 0;
    (*out)["bookslots"] = std::sscanf(book.c_str(), "book: %d slots", &slots) == 1 ? slots : 0;
    (*out)["maxthreads"] = processors();
}

}  // namespace

BoardServer::BoardServer() : http_(std::make_unique<GuardedServer>()) {}

BoardServer::~BoardServer()
{
    stop();
}

bool BoardServer::start(const ServeSettings& settings, std::string* error)
{
    settings_ = settings;
    routes();
    port_ = bindloopback(*http_, settings.port, error);
    if (port_ < 0)
        return false;
    return worker_.start(settings.workerargv, error);
}

std::string BoardServer::enginereply(const std::string& command)
{
    std::string reply;
    bool known = false;
    return worker_.command(command, &reply, &known) == Ask::Started && known ? reply : "";
}

void BoardServer::run()
{
    http_->listen_after_bind();
}

void BoardServer::stop()
{
    if (http_)
        http_->stop();
    // Requests waiting on the engine return at once, and the worker ends.
    worker_.shutdown();
}

void BoardServer::routes()
{
    GuardedServer& s = *http_;
    guardserver(s, &port_);
    serveassets(s, "/index.html", settings_.assetfolder);

    s.Post("/api/game", [](const httplib::Request& req, httplib::Response& res) {
        json body;
        if (readbody(req, res, &body))
            sendanswer(res, gameanswer(body));
    });
    s.Post("/api/pdn/save", [](const httplib::Request& req, httplib::Response& res) {
        json body;
        if (readbody(req, res, &body))
            sendanswer(res, pdnsave(body));
    });
    s.Post("/api/pdn/load", [](const httplib::Request& req, httplib::Response& res) {
        json body;
        if (readbody(req, res, &body))
            sendanswer(res, pdnload(body));
    });
    s.Get("/api/openings",
          [this](const httplib::Request&, httplib::Response& res) { sendanswer(res, openingsanswer(settings_.deck)); });

    s.Get("/api/engine",
          [this](const httplib::Request&, httplib::Response& res) { sendjson(res, 200, viewjson(worker_.view())); });
    s.Post("/api/engine/go", [this](const httplib::Request& req, httplib::Response& res) {
        json body;
        std::string fen;
        if (!readbody(req, res, &body) || !readfen(body, res, &fen))
            return;
        auto seconds = body.find("seconds");
        // The engine's clock counts milliseconds: a budget below one would
        // reach the worker as none at all.
        if (seconds == body.end() || !seconds->is_number() || !std::isfinite(seconds->get<double>()) ||
            seconds->get<double>() < MINSECONDS || seconds->get<double>() > MAXSECONDS) {
            senderror(res, 400, "\"seconds\" must be a number of seconds from 0.001 to 3600");
            return;
        }
        ApiAnswer a = gameanswer({{"fen", fen}});
        if (a.body["over"].get<bool>()) {
            senderror(res, 400, "no move to search: " + a.body["status"].get<std::string>());
            return;
        }
        int job = 0;
        Ask ask = worker_.go(fen, seconds->get<double>(), &job);
        sendask(res, ask, job);
    });
    s.Post("/api/engine/analyze", [this](const httplib::Request& req, httplib::Response& res) {
        json body;
        std::string fen;
        if (!readbody(req, res, &body) || !readfen(body, res, &fen))
            return;
        ApiAnswer a = gameanswer({{"fen", fen}});
        if (a.body["over"].get<bool>()) {
            senderror(res, 400, "nothing to analyse: " + a.body["status"].get<std::string>());
            return;
        }
        int job = 0;
        Ask ask = worker_.analyze(fen, &job);
        sendask(res, ask, job);
    });
    s.Post("/api/engine/stop", [this](const httplib::Request&, httplib::Response& res) {
        worker_.stop();
        sendjson(res, 200, viewjson(worker_.view()));
    });

    s.Get("/api/settings", [this](const httplib::Request&, httplib::Response& res) {
        json out = json::object();
        for (const char* c : {"get hashsize", "get book", "get eval", "get threads", "dbinfo", "bookinfo", "name"}) {
            std::string reply;
            bool known = false;
            Ask a = worker_.command(c, &reply, &known);
            if (a != Ask::Started) {
                sendask(res, a, 0);
                return;
            }
            std::string key = std::string(c).rfind("get ", 0) == 0 ? std::string(c).substr(4) : c;
            out[key] = known ? reply : "";
        }
        settingsummary(&out);
        sendjson(res, 200, out);
    });
    s.Post("/api/settings", [this](const httplib::Request& req, httplib::Response& res) {
        json body;
        std::string command, error;
        if (!readbody(req, res, &body))
            return;
        if (!settingcommand(body, &command, &error)) {
            senderror(res, 400, error);
            return;
        }
        std::string reply;
        bool known = false;
        Ask a = worker_.command(command, &reply, &known);
        if (a != Ask::Started) {
            sendask(res, a, 0);
            return;
        }
        if (!known) {
            senderror(res, 400, "the engine refused " + body["name"].get<std::string>() + ": " + reply);
            return;
        }
        sendjson(res, 200, {{"reply", reply}});
    });
}

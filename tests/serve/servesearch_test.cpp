// tolm serve searches with the network and up to four threads unless its
// command line says otherwise: its start line says which, the page's
// settings and each search show it, and the settings file stays as the
// game programs left it.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "process/processors.h"
#include "serve/servefixture.h"
#include "support/configfolder.h"
#include "support/files.h"

using nlohmann::json;

namespace {

void withnetwork(const std::string& folder)
{
    writefile(folder + "/engines/tolm.net", readfile(std::string(TOLM_SOURCE_DIR) + "/tests/net/fixture/small.net"));
}

TEST(ServeSearch, TheNetworkAndFourThreadsUnlessTheCommandLineSaysOtherwise)
{
    int best = std::min(4, usableprocessors());
    struct Case {
        std::vector<std::string> args;
        bool network;  // in the data folder
        std::string eval;
        int threads;
    } cases[] = {
        {{}, true, "net", best},
        {{"--eval", "classic", "--threads", "1"}, true, "classic", 1},
        {{"--threads", "2"}, true, "net", 2},
        // No network: the hand-written evaluation (the server's standard
        // error says why).
        {{}, false, "classic", best},
    };
    for (const Case& c : cases) {
        std::string what = c.args.empty() ? std::string("(defaults)") : c.args[0] + " " + c.args[1];
        ServeProcess server;
        ASSERT_TRUE(server.start("", {}, c.args, c.network ? withnetwork : nullptr)) << what;
        std::string threads = std::to_string(c.threads) + (c.threads == 1 ? " thread" : " threads");
        EXPECT_EQ(server.printed(2, 10), "tolm serve: the engine starts with eval " + c.eval + " and " + threads +
                                             "; the page's settings change them\n")
            << what;
        json s = body(server.get("/api/settings"));
        EXPECT_EQ(s["eval"], c.eval) << what;
        EXPECT_EQ(s["threads"], std::to_string(c.threads)) << what;
        auto go = server.post("/api/engine/go", {{"fen", "B:W21-32:B1-12"}, {"seconds", 0.05}});
        ASSERT_EQ(go->status, 200) << go->body;
        json view = server.waitdone(body(go)["job"], 20);
        EXPECT_EQ(view["eval"], c.eval) << what << ": " << view;
        EXPECT_EQ(view["threads"], c.threads) << what << ": " << view;
        // The worker's first command made the settings file, with the
        // engine's own defaults, and nothing changed them since.
        std::string saved = readfile(storefile(server.folder() + "/config"));
        EXPECT_NE(saved.find("\nEval=0\n"), std::string::npos) << what << ": " << saved;
        EXPECT_NE(saved.find("\nThreads=1\n"), std::string::npos) << what << ": " << saved;
    }
}

}  // namespace

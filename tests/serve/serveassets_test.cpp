// tolm serve --assets DIR, the page's files read from a folder for whoever
// edits them: an edit is served at once, and nothing but the folder's own
// files by their exact names.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "serve/servefixture.h"
#include "support/command.h"

namespace {

void writefile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(ServeAssets, AnEditedFileIsServedAtOnceAndNothingOutsideTheFolder)
{
#ifdef NDEBUG
    GTEST_SKIP() << "--assets is in debug builds only";
#endif
    std::string outside = scratchfolder();
    std::string folder = outside + "/assets";
    std::filesystem::create_directories(folder + "/sub");
    writefile(folder + "/index.html", "<p>edited page</p>");
    writefile(folder + "/app.js", "export const version = 1;");
    writefile(folder + "/.hidden", "secret");
    writefile(folder + "/sub/inner.js", "inner");
    writefile(outside + "/outside.js", "outside");
    std::filesystem::create_symlink(folder + "/sub", folder + "/linked");
    ServeProcess server;
    ASSERT_TRUE(server.start("", {}, {"--assets", folder}));

    auto home = server.get("/");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->status, 200);
    EXPECT_EQ(home->body, "<p>edited page</p>");
    EXPECT_EQ(home->get_header_value("Content-Type").rfind("text/html", 0), 0u);
    auto script = server.get("/app.js");
    EXPECT_EQ(script->body, "export const version = 1;");
    EXPECT_EQ(script->get_header_value("Content-Type").rfind("text/javascript", 0), 0u);
    // A change shows on the next request, without a rebuild.
    writefile(folder + "/app.js", "export const version = 2;");
    EXPECT_EQ(server.get("/app.js")->body, "export const version = 2;");
    // Only the folder's files: not the built-in ones it lacks, nothing
    // hidden, below it or above it.
    for (const char* path : {"/board.js", "/.hidden", "/sub", "/linked", "/sub/inner.js", "/../outside.js",
                             "/%2e%2e/outside.js", "/outside.js", "/.", "/.."}) {
        auto r = server.get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
    }
    // The API is served as ever.
    EXPECT_EQ(server.get("/api/engine")->status, 200);
    std::filesystem::remove_all(outside);
}

}  // namespace

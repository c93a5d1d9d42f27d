// The README's examples name files that exist: a newcomer copies them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "support/command.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

// Every command line of the README that runs tolm: `tolm ...` in the text
// and the indented example lines.
std::vector<std::string> examples(const std::string& readme)
{
    std::vector<std::string> found;
    std::regex inline_code("`(tolm [^`]*)`");
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), inline_code); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    std::istringstream lines(readme);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("    tolm ", 0) == 0)
            found.push_back(line.substr(4));
    return found;
}

// The words of a command line, quotes taken off, a quoted word split too
// (a program engine is a command line of its own).
std::vector<std::string> words(const std::string& line)
{
    std::string plain;
    for (char c : line)
        if (c != '"' && c != '\\')
            plain += c;
    std::istringstream in(plain);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

}  // namespace

TEST(Readme, ExamplesNameFilesThatExist)
{
    std::string source = TOLM_SOURCE_DIR;
    std::string built = fs::path(TOLM_COMMAND).parent_path().string();
    std::vector<std::string> lines = examples(readfile(source + "/README.md"));
    ASSERT_GT(lines.size(), 20u);
    size_t checked = 0;
    for (const std::string& line : lines) {
        std::vector<std::string> w = words(line);
        for (size_t i = 0; i < w.size(); i++) {
            const std::string& word = w[i];
            bool output = i > 0 && (w[i - 1] == "--out" || w[i - 1] == "--pdn" || w[i - 1] == "--log");
            bool filelike = word.find('/') != std::string::npos || word.ends_with(".pdn") || word.ends_with(".so") ||
                            word.ends_with(".txt") || word.ends_with(".bin");
            // Placeholders (FILE, DIR) and options are no names; what the
            // command writes need not exist yet.
            if (!filelike || output || word.rfind("--", 0) == 0 || word.find('[') != std::string::npos)
                continue;
            std::string path;
            if (word.rfind("build-base/", 0) == 0)
                continue;  // made by make match, said so beside the example
            else if (word.rfind("build/", 0) == 0)
                path = built + "/" + word.substr(6);
            else if (word.find('/') == std::string::npos && word.ends_with(".so"))
                path = built + "/" + word;  // a library named alone: the one beside tolm
            else
                path = source + "/" + word;
            EXPECT_TRUE(fs::exists(path)) << word << " in: " << line;
            checked++;
        }
    }
    EXPECT_GE(checked, 8u);
}

// The example games load and have the moves and games the examples ask for.
TEST(Readme, TheExampleGamesServeTheExamples)
{
    std::string games = std::string(TOLM_SOURCE_DIR) + "/docs/examples/games.pdn";
    CommandResult r = runtolm("show " + shellword(games) + " --game 3");
    EXPECT_EQ(r.status, 0) << r.err;
    r = runtolm("analyze " + shellword(games) + " --after 12 --depth 6");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\npv "), std::string::npos) << r.out;
}

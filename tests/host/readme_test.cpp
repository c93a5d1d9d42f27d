// The examples of the README and of the pages under docs/ name files that
// exist: a newcomer copies them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "support/command.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

// Every command line of a page that runs tolm: `tolm ...` in the text and
// the indented example lines.
std::vector<std::string> examples(const std::string& page)
{
    std::vector<std::string> found;
    std::regex inline_code("`(tolm [^`]*)`");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), inline_code); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    std::istringstream lines(page);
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

// The README, CONTRIBUTING.md and the pages under docs/.
std::vector<fs::path> pages()
{
    fs::path source = TOLM_SOURCE_DIR;
    std::vector<fs::path> found = {source / "README.md", source / "CONTRIBUTING.md"};
    for (const auto& entry : fs::directory_iterator(source / "docs"))
        if (entry.path().extension() == ".md")
            found.push_back(entry.path());
    return found;
}

}  // namespace

TEST(Readme, ExamplesNameFilesThatExist)
{
    std::string source = TOLM_SOURCE_DIR;
    std::string built = fs::path(TOLM_COMMAND).parent_path().string();
    std::vector<std::pair<std::string, std::string>> lines;  // page, line
    for (const fs::path& page : pages()) {
        std::vector<std::string> found = examples(readfile(page));
        // The README leads with an example of every verb.
        if (page.filename() == "README.md") {
            EXPECT_GT(found.size(), 20u);
        }
        for (const std::string& line : found)
            lines.emplace_back(page.filename().string(), line);
    }
    size_t checked = 0;
    for (const auto& [page, line] : lines) {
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
            EXPECT_TRUE(fs::exists(path)) << word << " in " << page << ": " << line;
            checked++;
        }
    }
    EXPECT_GE(checked, 12u);
}

// A link from one page to another (or to a picture) leads somewhere: pages
// move, and the README is read first.
TEST(Readme, LinksBetweenPagesLeadToFiles)
{
    std::regex link(R"(\]\(([^)#:]+)(#[^)]*)?\))");
    size_t checked = 0;
    for (const fs::path& page : pages()) {
        std::string text = readfile(page.string());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
            fs::path target = page.parent_path() / (*it)[1].str();
            EXPECT_TRUE(fs::exists(target)) << (*it)[1] << " in " << page.filename();
            checked++;
        }
    }
    EXPECT_GE(checked, 20u);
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

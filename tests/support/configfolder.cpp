#include "configfolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string root;

// Made before the first test; a child process that re-runs one test (a
// death test) finds it made and shares it.
class ConfigRoot : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (const char* inherited = std::getenv("TOLM_TEST_CONFIGROOT")) {
            root = inherited;
            return;
        }
        char dir[] = "/tmp/tolmconfigXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root = dir;
        owner = true;
        setenv("TOLM_TEST_CONFIGROOT", dir, 1);
        setenv("XDG_CONFIG_HOME", dir, 1);
        // What falls back on the home folder finds an empty one of its own.
        std::string home = root + "/home";
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        setenv("HOME", home.c_str(), 1);
        // And games kept in the user's data folder go to one of its own.
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        // And what the command remembers (the digests of database files)
        // stays there too, with anything kept as state.
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
        // A data folder the caller named is no part of any test.
        unsetenv("TOLM_DATA");
    }
    void TearDown() override
    {
        if (owner)
            std::filesystem::remove_all(root);
    }

private:
    bool owner = false;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ConfigRoot);

}  // namespace

std::string configroot()
{
    return root;
}

std::string newconfigfolder()
{
    std::string pattern = root + "/caseXXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot make a folder below " << root;
    return pattern;
}

std::string storefile(const std::string& folder)
{
    return folder + "/Software/Brelmark/TolmPN";
}

// The board's start-up tables, built once before any test runs.
#include <gtest/gtest.h>

#include "board/bitcount.h"
#include "board/hashkeys.h"

namespace {

class Tables : public ::testing::Environment {
public:
    void SetUp() override
    {
        inithashkeys();
        initbitcount();
    }
};

const auto* const tables = ::testing::AddGlobalTestEnvironment(new Tables);

}  // namespace

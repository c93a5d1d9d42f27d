// The evaluation's start-up tables, built once before any test runs.
#include <gtest/gtest.h>

#include "board/bitcount.h"
#include "eval/evaluation.h"

namespace {

class EvaluationTables : public ::testing::Environment {
public:
    void SetUp() override
    {
        initbitcount();
        initmaterialtable();
        initbackranktables();
    }
};

const auto* const evaluationtables = ::testing::AddGlobalTestEnvironment(new EvaluationTables);

}  // namespace

// The engine is started once for the whole program, as a host's first call
// would start it.
#include <gtest/gtest.h>

#include "interface/initengine.h"
#include "interface/textbuffer.h"

namespace {

class EngineStart : public ::testing::Environment {
public:
    void SetUp() override
    {
        char text[TEXTSIZE];
        initengine(text);
    }
};

const auto* const enginestart = ::testing::AddGlobalTestEnvironment(new EngineStart);

}  // namespace

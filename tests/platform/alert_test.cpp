// The alert on Linux: its text alone on standard error, ended as a line.
#include "platform/alert.h"

#include <gtest/gtest.h>

TEST(Alert, WritesItsTextAsALineOnStandardError)
{
    testing::internal::CaptureStderr();
    showalert("Alert", "first line\nsecond line");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "first line\nsecond line\n");
}

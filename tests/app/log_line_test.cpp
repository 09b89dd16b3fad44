/*
 * Checks isErrorLine: a line counts only when it begins with the exact, case-sensitive word Error,
 * with no leading space or shorter prefix.
 */
#include "app/panels/log_line.h"

#include <gtest/gtest.h>

namespace cvl {
namespace {

TEST(LogLine, OnlyLinesBeginningWithErrorAndLongerThanFourBytesAreErrors)
{
    EXPECT_TRUE(isErrorLine("Error"));
    EXPECT_TRUE(isErrorLine("Error: No se puede abrir el STL: a.stl"));
    EXPECT_FALSE(isErrorLine("Erro"));
    EXPECT_FALSE(isErrorLine(" Error: x"));
    EXPECT_FALSE(isErrorLine("error: x"));
    EXPECT_FALSE(isErrorLine(""));
}

} // namespace
} // namespace cvl

/*
 * Checks which interpreter version strings are accepted and what message a mismatch produces. The
 * parameterised cases expect a 3.11 followed by a non-digit or by the end of the text to pass,
 * whether a patch number, a pre-release tag, a space or a build note follows. They expect other
 * minor versions, 3.110, 3.1, the empty string and major version 2 to fail.
 */
#include <gtest/gtest.h>

#include "interpreter_version.hpp"

namespace {

struct VersionCase {
  const char* text;
  bool accepted;
};

class InterpreterVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(InterpreterVersion, AcceptsOnlyTheCompiledMinorVersion) {
  EXPECT_EQ(velmaris::interpreter_version_matches(GetParam().text), GetParam().accepted)
      << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    VersionTexts, InterpreterVersion,
    ::testing::Values(
        VersionCase{"3.11.0 (main, Oct  3 2023, 12:00:00) [GCC 12.2.0]", true},
        VersionCase{"3.11.9+ (heads/3.11:abc, Jan  1 2025)", true},
        VersionCase{"3.11.0a1 (default)", true}, VersionCase{"3.11", true},
        VersionCase{"3.11 (custom build)", true}, VersionCase{"3.11rc", true},
        VersionCase{"3.12.1 (main, Dec  8 2023)", false},
        VersionCase{"3.10.13 (main, Aug 24 2023)", false},
        VersionCase{"3.110.0", false}, VersionCase{"3.1", false}, VersionCase{"", false},
        VersionCase{"2.11.0", false}));

}  // namespace

namespace {

TEST(InterpreterVersionMessage, NamesBothVersionsAndEndsWithTheWholeText) {
  // The message quotes the full interpreter text after the colon and closes with a full stop.
  EXPECT_EQ(velmaris::version_mismatch_message("3.12.1 (main, Dec  8 2023) [GCC 12.2.0]"),
            "Python version mismatch: module was compiled for Python 3.11, but the interpreter "
            "version is incompatible: 3.12.1 (main, Dec  8 2023) [GCC 12.2.0].");
}

}  // namespace

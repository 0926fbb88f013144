/*
 * Checks both forms of --home, --once and --help, the errors for a missing or empty folder and a
 * misspelled option, and the defaults when no arguments are given.
 */
#include "servico/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, OptionsAndErrors) {
  CommandLine cl = ParseCommandLine({"--once", "--home", "/srv/loja/bin"});
  EXPECT_TRUE(cl.once);
  EXPECT_EQ(cl.home, "/srv/loja/bin");
  EXPECT_TRUE(cl.error.empty());
  EXPECT_EQ(ParseCommandLine({"--home=/x"}).home, "/x");
  EXPECT_TRUE(ParseCommandLine({"--help"}).help);
  EXPECT_FALSE(ParseCommandLine({"--home"}).error.empty());
  EXPECT_FALSE(ParseCommandLine({"--home", ""}).error.empty());
  EXPECT_FALSE(ParseCommandLine({"--onse"}).error.empty());
  CommandLine none = ParseCommandLine({});
  EXPECT_FALSE(none.once || none.help);
  EXPECT_TRUE(none.home.empty());
}

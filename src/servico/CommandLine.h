#pragma once
// jovsync's command line: [--once] [--home DIR] [--help].
#include <string>
#include <vector>

struct CommandLine {
  bool once = false;
  bool help = false;
  std::string home;   // replaces the program's folder when not empty
  std::string error;  // not empty when the arguments are wrong
};

// args: the arguments without the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

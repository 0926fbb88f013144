// The systemd unit as installed: runs as its own user, writes only its program folder,
// and systemd-analyze rates its exposure at most 3.0 where systemd-analyze exists.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <map>
#include <regex>
#include <string>

#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace {

// Every "Key=value" of the unit's [Service] section (repeated keys joined by " | ").
std::map<std::string, std::string> ServiceKeys() {
  std::string text;
  rtl::ReadFileText(JOV_UNIT_FILE, text);
  std::map<std::string, std::string> keys;
  bool service = false;
  // Each line is trimmed first, so leading blanks do not hide a comment mark or a section header.
  for (std::string line : rtl::Split(text, '\n')) {
    line = rtl::Trim(line);
    if (line.empty() || line[0] == '#') continue;
    // Each header turns collection on or off: only keys between [Service] and the next header
    // count, so User= under [Unit] or [Install] is ignored.
    if (line[0] == '[') {
      service = line == "[Service]";
      continue;
    }
    const size_t eq = line.find('=');
    if (!service || eq == std::string::npos) continue;
    // The first sight of a key creates an empty entry. ExecStart=a then ExecStart=b gives "a | b",
    // while an empty first value followed by "x" gives just "x". A bare CapabilityBoundingSet=
    // still gets an entry holding "", which the test expects.
    std::string& value = keys[line.substr(0, eq)];
    value += (value.empty() ? "" : " | ") + line.substr(eq + 1);
  }
  return keys;
}

}  // namespace

TEST(JovsyncUnit, RunsAsItsUserWithItsFolderTheOnlyOneWritten) {
  auto keys = ServiceKeys();
  const std::map<std::string, std::string> expected = {
      {"Type", "notify"},
      {"User", "jovsync"},
      {"Group", "jovsync"},
      {"ExecStart", "/usr/bin/jovsync --home /var/lib/jovsync/prog"},
      {"NoNewPrivileges", "yes"},
      {"ProtectSystem", "strict"},
      {"ReadWritePaths", "/var/lib/jovsync/prog"},
      {"ProtectHome", "yes"},
      {"PrivateTmp", "yes"},
      {"PrivateDevices", "yes"},
      {"RestrictAddressFamilies", "AF_INET AF_INET6 AF_UNIX"},
      {"SystemCallFilter", "@system-service"},
      {"CapabilityBoundingSet", ""},
      {"MemoryMax", "1G"},
  };
  for (const auto& [key, value] : expected) {
    // The ASSERT stops at the first missing key, before keys[key] would insert an empty value to
    // compare against.
    ASSERT_TRUE(keys.count(key)) << key;
    // The comparison is exact, so a repeated key, joined with " | ", fails even when one of its
    // values is the expected one.
    EXPECT_EQ(keys[key], value) << key;
  }
}

TEST(JovsyncUnit, SystemdAnalyzeRatesItAtMostThree) {
  // system() is nonzero when command -v finds no systemd-analyze, so the test skips instead of
  // failing.
  if (system("command -v systemd-analyze >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "systemd-analyze is not installed";
  const std::string command =
      std::string("systemd-analyze security --offline=true --no-pager ") + JOV_UNIT_FILE + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  // Reads until fread returns 0, at end of output or on error.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  std::smatch m;
  // The capture is the number after "Overall exposure level for <unit>:", e.g. "2.9", which stod
  // parses for the 3.0 limit.
  ASSERT_TRUE(
      std::regex_search(output, m, std::regex(R"(Overall exposure level for \S+: ([0-9.]+))")))
      << output;
  EXPECT_LE(std::stod(m[1].str()), 3.0) << output;
}

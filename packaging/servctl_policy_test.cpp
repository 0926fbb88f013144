// The polkit action of the configurator's helper: administrators only, asked on every
// run, on the active local session, and the helper's path as installed.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace {

std::string Le(const char* caminho) {
  std::string texto;
  EXPECT_TRUE(rtl::ReadFileText(caminho, texto)) << caminho;
  return texto;
}

int Conta(const std::string& texto, const std::string& padrao) {
  std::regex re(padrao);
  return static_cast<int>(
      std::distance(std::sregex_iterator(texto.begin(), texto.end(), re), std::sregex_iterator()));
}

}  // namespace

TEST(ServctlPolicy, OneActionForAdministratorsOfTheActiveSession) {
  const std::string texto = Le(JOV_POLICY_SOURCE);
  EXPECT_EQ(Conta(texto, "<action "), 1);
  EXPECT_EQ(Conta(texto, "<action id=\"br\\.com\\.jov\\.jovsync\\.servctl\">"), 1);
  EXPECT_EQ(Conta(texto, "<allow_any>no</allow_any>"), 1);
  EXPECT_EQ(Conta(texto, "<allow_inactive>no</allow_inactive>"), 1);
  // Every run asks again: a kept authorisation would let any program of the session use it.
  EXPECT_EQ(Conta(texto, "<allow_active>auth_admin</allow_active>"), 1);
  EXPECT_EQ(Conta(texto, "<allow_[a-z]+>yes<"), 0);
  EXPECT_EQ(Conta(texto,
                  "<annotate key=\"org\\.freedesktop\\.policykit\\.exec\\.path\">"
                  "/usr/libexec/jovsync/jovsync-servctl</annotate>"),
            1);
}

// The installed action names the helper where this build installs it (pkexec matches the
// path exactly), and nothing else changes.
TEST(ServctlPolicy, InstalledCopyNamesTheInstalledHelper) {
  EXPECT_EQ(Le(JOV_POLICY_FILE),
            rtl::StringReplace(Le(JOV_POLICY_SOURCE), "/usr/libexec/jovsync/jovsync-servctl",
                               JOV_SERVCTL));
}

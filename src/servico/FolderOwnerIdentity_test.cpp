/*
 * Checks in a child process, once for a folder owned by uid 65534 and once for a folder owned by
 * root, that the effective uid and the four environment variables end up as expected.
 */
#include "servico/FolderOwnerIdentity.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "rtl/ProcessoFilho.h"
#include "servico/ServiceTestHome.h"

// A root run in another user's folder takes that user's ids and environment; in root's own
// folder it stays root with root's environment.
TEST(FolderOwnerIdentity, RootBecomesTheFolderOwnerEnvironmentIncluded) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to take another user's identity";
  const passwd* nobody = getpwuid(65534);
  if (!nobody) GTEST_SKIP() << "uid 65534 has no user entry here";
  const std::string owner = std::string("65534 ") + nobody->pw_dir + " " + nobody->pw_name + " " +
                            nobody->pw_name + " " + nobody->pw_shell;
  for (uid_t folderOwner : {uid_t{65534}, uid_t{0}}) {
    SCOPED_TRACE(folderOwner);
    ServiceTestHome home;
    ASSERT_EQ(chown(home.Path().c_str(), folderOwner, folderOwner), 0);
    // Runs in a child so the identity change does not affect the test process. The child first
    // sets a root environment, so the root-owned case can show that this environment is left
    // untouched.
    rtl::SaidaFilho child = rtl::ExecutaEmFilho(
        [&] {
          setenv("HOME", "/root", 1);
          setenv("USER", "root", 1);
          setenv("LOGNAME", "root", 1);
          setenv("SHELL", "/bin/bash", 1);
          std::string said = TakeTheFolderOwnersIdentity(home.Path());
          for (const char* name : {"HOME", "USER", "LOGNAME", "SHELL"})
            said += std::string(" ") + std::getenv(name);
          return std::to_string(geteuid()) + said;
        },
        {});
    // The expected text is the effective uid followed by HOME, USER, LOGNAME and SHELL, in the
    // same layout as owner.
    EXPECT_EQ(child.texto, folderOwner == 0 ? "0 /root root root /bin/bash" : owner);
  }
}

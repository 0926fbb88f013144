/*
 * Switches a root process to the identity of a folder's owner: first the supplementary groups, gid
 * and uid, then HOME, USER, LOGNAME and SHELL taken from the owner's user entry. A process that is
 * not root, or a folder owned by root, is left unchanged.
 */
#include "servico/FolderOwnerIdentity.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "rtl/EscapeControlChars.h"

std::string TakeTheFolderOwnersIdentity(const std::string& folder) {
  if (geteuid() != 0) return "";
  struct stat st;
  if (stat(folder.c_str(), &st) != 0)
    return std::string("cannot read its owner: ") + strerror(errno);
  if (st.st_uid == 0) return "";
  errno = 0;
  const passwd* user = getpwuid(st.st_uid);
  if (!user) return "its owner, uid " + std::to_string(st.st_uid) + ", has no user entry";
  // Groups and gid are changed before setuid because, once root is given up, the process can no
  // longer change them. The || chain stops at the first failure.
  if (initgroups(user->pw_name, user->pw_gid) != 0 || setgid(user->pw_gid) != 0 ||
      setuid(user->pw_uid) != 0)
    return "cannot take the identity of its owner " + rtl::EscapeControlChars(user->pw_name) +
           ": " + strerror(errno);
  // Root's own would stay: files meant for the owner's home would go to root's.
  for (const auto& [name, value] : {std::pair<const char*, const char*>{"HOME", user->pw_dir},
                                    {"USER", user->pw_name},
                                    {"LOGNAME", user->pw_name},
                                    {"SHELL", user->pw_shell}})
    if (setenv(name, value, 1) != 0)
      return std::string("cannot set ") + name + ": " + strerror(errno);
  return "";
}

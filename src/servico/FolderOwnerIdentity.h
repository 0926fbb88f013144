#pragma once
#include <string>

// Run as root in a folder another user owns, the program becomes that user (its ids, groups
// and environment: HOME, USER, LOGNAME, SHELL from its user entry) before it opens anything
// there: it then creates and writes only what the folder's owner could, whatever links the
// owner put in the folder. Empty when done or not needed, otherwise why not.
std::string TakeTheFolderOwnersIdentity(const std::string& folder);

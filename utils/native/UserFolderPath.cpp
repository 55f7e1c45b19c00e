/*
 * Hands out two home folder lookups of the platform layer, one for the effective user and one for
 * the console user.
 */
#include "utils/native/UserFolderPath.h"

#include "platform/users/Users.h"

bool util_getUserFolderPath(std::string& out) {
  out = platform::EffectiveUserHome();
  return true;
}

bool utilGetUserFolderPath(std::string& out) {
  out = platform::ConsoleUserHome();
  return true;
}

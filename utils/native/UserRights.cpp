#include "utils/native/UserRights.h"

#include <unistd.h>

#include "platform/settings/Settings.h"
#include "platform/users/Users.h"

bool utilIsUserAdmin() {
  std::optional<std::string> login = platform::LoginUserName();
  if (!login) return false;
  std::optional<std::vector<gid_t>> groups = platform::GroupListOfUser(*login, getegid());
  if (!groups) return false;
  std::optional<gid_t> admins =
      platform::LookupGroup(platform::SettingOr(platform::settings::kAdminGroup));
  for (gid_t group : *groups) {
    if (admins && group == *admins) return true;
    if (platform::GroupName(group) == std::optional<std::string>("admin")) return true;
  }
  return false;
}

bool utilIsUserRoot() { return geteuid() == 0; }

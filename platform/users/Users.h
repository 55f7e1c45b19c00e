#pragma once
// Users, their home folders and the user at the console.
//
// The process never changes its effective user id to find another user's home:
// it reads that user's passwd entry. The console user is the active user of
// seat0 as systemd-logind reports it; machines without a seat (containers, CI)
// have none. The "console_user" setting (platform/settings/Settings.h)
// replaces the logind answer: "" means nobody is at the console, anything else
// names the user by login name or numeric uid.
//
// All functions are thread-safe (they use the reentrant passwd calls).

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct UserAccount {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string name;
  std::string home;
};

// The passwd entry of a user, or nothing when there is none.
std::optional<UserAccount> LookupUser(uid_t uid);
std::optional<UserAccount> LookupUser(const std::string& nameOrUid);

// The id of a group named by its name or its numeric gid, or nothing when the
// group database has no such group.
std::optional<gid_t> LookupGroup(const std::string& nameOrGid);

// The name of the group with this id, or nothing when there is none.
std::optional<std::string> GroupName(gid_t gid);

// The user who logged in on the process's session: getlogin's name when it
// gives one, else the name of the real user id's passwd entry; nothing when
// neither is known.
std::optional<std::string> LoginUserName();

// Every group the user belongs to by the group database, with `base` first
// (getgrouplist: as many as there are); nothing when the list cannot be read.
std::optional<std::vector<gid_t>> GroupListOfUser(const std::string& name, gid_t base);

// The home folder of the process's effective user: $HOME when it is set and
// absolute, else the home of the passwd entry of geteuid(); "" when neither.
std::string EffectiveUserHome();

// The user at the graphical console, or nothing (see above). A console user
// whose passwd entry cannot be read counts as none.
std::optional<UserAccount> ConsoleUser();

// The home folder of the console user: the effective user's home when there is
// no console user or the console user is the effective user (so $HOME applies),
// else the console user's passwd home.
std::string ConsoleUserHome();

}  // namespace platform

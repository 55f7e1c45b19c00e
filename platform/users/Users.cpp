#include "platform/users/Users.h"

#include <grp.h>
#include <pwd.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/settings/Settings.h"

namespace platform {
namespace {

// Calls getpwuid_r or getpwnam_r, growing the buffer as the call asks.
template <typename Lookup>
std::optional<UserAccount> ReadPasswd(Lookup lookup) {
  // The figure is a hint and may be -1, hence the fallback size.
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
  for (;;) {
    struct passwd entry;
    struct passwd* result = nullptr;
    int rc = lookup(&entry, buffer.data(), buffer.size(), &result);
    // Doubling stops once the buffer holds 1 MiB; ERANGE after that ends as not found.
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // rc 0 with a null result means no such entry. An error gives the same answer, so callers
    // cannot tell the two apart.
    if (rc != 0 || result == nullptr) return std::nullopt;
    UserAccount account;
    account.uid = entry.pw_uid;
    account.gid = entry.pw_gid;
    account.name = entry.pw_name ? entry.pw_name : "";
    account.home = entry.pw_dir ? entry.pw_dir : "";
    return account;
  }
}

bool IsAllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::optional<UserAccount> LookupUser(uid_t uid) {
  return ReadPasswd([uid](struct passwd* entry, char* buf, size_t len, struct passwd** result) {
    return getpwuid_r(uid, entry, buf, len, result);
  });
}

std::optional<UserAccount> LookupUser(const std::string& nameOrUid) {
  if (IsAllDigits(nameOrUid)) {
    errno = 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(nameOrUid.c_str(), &end, 10);
    if (errno == 0 && *end == '\0' &&
        value <= static_cast<unsigned long>(static_cast<uid_t>(-1) - 1))
      return LookupUser(static_cast<uid_t>(value));
    return std::nullopt;
  }
  return ReadPasswd(
      [&nameOrUid](struct passwd* entry, char* buf, size_t len, struct passwd** result) {
        return getpwnam_r(nameOrUid.c_str(), entry, buf, len, result);
      });
}

std::optional<gid_t> LookupGroup(const std::string& nameOrGid) {
  long suggested = sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
  for (;;) {
    struct group entry;
    struct group* result = nullptr;
    int rc;
    if (IsAllDigits(nameOrGid)) {
      errno = 0;
      char* end = nullptr;
      unsigned long value = std::strtoul(nameOrGid.c_str(), &end, 10);
      if (errno != 0 || *end != '\0' ||
          value > static_cast<unsigned long>(static_cast<gid_t>(-1) - 1))
        return std::nullopt;
      rc = getgrgid_r(static_cast<gid_t>(value), &entry, buffer.data(), buffer.size(), &result);
    } else {
      rc = getgrnam_r(nameOrGid.c_str(), &entry, buffer.data(), buffer.size(), &result);
    }
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || result == nullptr) return std::nullopt;
    return entry.gr_gid;
  }
}

std::optional<std::string> GroupName(gid_t gid) {
  long suggested = sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
  for (;;) {
    struct group entry;
    struct group* result = nullptr;
    int rc = getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &result);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || result == nullptr || entry.gr_name == nullptr) return std::nullopt;
    return std::string(entry.gr_name);
  }
}

std::optional<std::string> LoginUserName() {
  char name[LOGIN_NAME_MAX + 1];
  // getlogin_r can fail, for instance without a controlling terminal; the fallback then goes by
  // the real uid, not the effective one.
  if (getlogin_r(name, sizeof name) == 0 && name[0] != '\0') return std::string(name);
  if (auto account = LookupUser(getuid())) return account->name;
  return std::nullopt;
}

std::optional<std::vector<gid_t>> GroupListOfUser(const std::string& name, gid_t base) {
  std::vector<gid_t> groups(32);
  for (int tries = 0; tries < 8; ++tries) {
    int count = static_cast<int>(groups.size());
    // A negative answer means that the array was too small; count then holds the number needed.
    if (getgrouplist(name.c_str(), base, groups.data(), &count) >= 0) {
      groups.resize(static_cast<size_t>(count));
      return groups;
    }
    // A count that is no larger would repeat the same call, so the size is doubled instead, from
    // 32 to 64 at first.
    if (count <= static_cast<int>(groups.size())) count = static_cast<int>(groups.size()) * 2;
    groups.resize(static_cast<size_t>(count));
  }
  return std::nullopt;
}

std::string EffectiveUserHome() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  if (auto account = LookupUser(geteuid())) return account->home;
  return "";
}

std::optional<UserAccount> ConsoleUser() {
  if (auto configured = GetSetting(platform::settings::kConsoleUser)) {
    if (configured->empty()) return std::nullopt;
    return LookupUser(*configured);
  }
  char* session = nullptr;
  uid_t uid = 0;
  int rc = sd_seat_get_active("seat0", &session, &uid);
  // Freed before rc is tested, so both ways out release it; free accepts the initial null.
  std::free(session);
  if (rc < 0) return std::nullopt;
  return LookupUser(uid);
}

std::string ConsoleUserHome() {
  auto console = ConsoleUser();
  if (!console || console->uid == geteuid()) return EffectiveUserHome();
  return console->home;
}

}  // namespace platform

#include "host/HostEnvironment.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vorbhost {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// A D-Bus address value with its %XX escapes undone.
std::string Unescape(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%' && i + 2 < value.size() &&
        std::isxdigit(static_cast<unsigned char>(value[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(value[i + 2]))) {
      out += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += value[i];
    }
  }
  return out;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  parts.push_back(text.substr(start));
  return parts;
}

// 0 when something accepts a connection on the unix socket, else the errno.
// A socket whose backlog is full (EAGAIN) has a listener, and counts as one.
int ConnectUnix(const std::string& name, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  size_t offset = abstract ? 1 : 0;
  if (name.size() + offset >= sizeof address.sun_path) return ENAMETOOLONG;
  std::memcpy(address.sun_path + offset, name.data(), name.size());
  size_t used = offsetof(sockaddr_un, sun_path) + offset + name.size() + (abstract ? 0 : 1);
  socklen_t length = static_cast<socklen_t>(used);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return errno;
  int result = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ? 0 : errno;
  close(fd);
  return result == EAGAIN || result == EINPROGRESS ? 0 : result;
}

// The real path of an existing folder, else the text itself.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

}  // namespace

std::string SessionBusProblem() {
  std::string addresses = Environment("DBUS_SESSION_BUS_ADDRESS");
  if (addresses.empty()) {
    std::string runtime = Environment("XDG_RUNTIME_DIR");
    struct stat info {};
    std::string socketPath = runtime + "/bus";
    if (runtime.empty() || runtime[0] != '/' || stat(socketPath.c_str(), &info) != 0 ||
        !S_ISSOCK(info.st_mode))
      return "no session bus: DBUS_SESSION_BUS_ADDRESS is unset and there is no "
             "$XDG_RUNTIME_DIR/bus";
    addresses = "unix:path=" + socketPath;
  }
  std::string problem;
  for (const std::string& address : Split(addresses, ';')) {
    size_t colon = address.find(':');
    if (colon == std::string::npos) continue;
    // Other transports (tcp, launchd, the unix kinds that name a folder) are
    // not tried: such a bus may well answer.
    if (address.substr(0, colon) != "unix") return "";
    bool tried = false;
    for (const std::string& pair : Split(address.substr(colon + 1), ',')) {
      size_t equals = pair.find('=');
      std::string key = pair.substr(0, equals);
      if (equals == std::string::npos || (key != "path" && key != "abstract")) continue;
      tried = true;
      int error = ConnectUnix(Unescape(pair.substr(equals + 1)), key == "abstract");
      if (error == 0) return "";
      if (problem.empty())
        problem = "no session bus answers at " + address + ": " + std::strerror(error);
    }
    if (!tried) return "";
  }
  return problem.empty() ? "no session bus: DBUS_SESSION_BUS_ADDRESS names none" : problem;
}

std::string OwnHomeNote() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/')
    return "";
  std::string own = found->pw_dir;
  std::string home = Environment("HOME");
  if (!home.empty() && home[0] == '/' && RealPath(home) != RealPath(own)) return "";
  if (home.empty() || home[0] != '/') home = own;
  std::string data = Environment("XDG_DATA_HOME");
  if (data.empty() || data[0] != '/') data = home + "/.local/share";
  return "HOME is your own home (" + home + "): the library keeps its store in " + data +
         "/Zorvan/VORB/nmb.db and writes its log files below " + home + "/Library/Logs";
}

}  // namespace vorbhost

#include "tests/support/TestEnv.h"

#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vorbtest {
namespace {

std::string& Root() {
  static std::string root;
  return root;
}

std::mutex& CleanupMutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<key_t>& SemaphoreKeys() {
  static std::set<key_t> keys;
  return keys;
}

void MakeFolder(const std::string& path, mode_t mode) {
  if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot make " + path);
}

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_DP || type == FTW_D || type == FTW_DNR) {
    rmdir(path);
  } else {
    unlink(path);
  }
  return 0;
}

int ChmodEntry(const char* path, const struct stat* info, int type, struct FTW*) {
  if (type == FTW_D || type == FTW_DNR) chmod(path, (info->st_mode & 07777) | S_IRWXU);
  return 0;
}

int WaitChild(pid_t child, std::chrono::milliseconds deadline) {
  auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > until) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A new temporary root folder from the pattern.
std::string MakeRoot(const std::string& pattern) {
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return buffer.data();
}

}  // namespace

void IsolateProcess() {
  // System V keys come from ftok, which keeps only 16 bits of an inode, so two
  // test processes running at once can meet on one key and remove each
  // other's sets. Where the process may, it takes an IPC namespace of its own
  // (shared with the children it starts): its sets can meet no one else's and
  // vanish with it. Elsewhere it at least picks a home folder whose per-user
  // log key is not in use.
  bool privateIpc = geteuid() == 0 && unshare(CLONE_NEWIPC) == 0;
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/vorbtest-XXXXXX";
  std::vector<std::string> rejected;
  Root() = MakeRoot(pattern);
  MakeFolder(Root() + "/home", 0755);
  while (!privateIpc && rejected.size() < 16 &&
         semget(ftok((Root() + "/home").c_str(), 0x7FFFFF9B), 0, 0) >= 0) {
    rejected.push_back(Root());  // kept until the end, so its inode is not handed out again
    Root() = MakeRoot(pattern);
    MakeFolder(Root() + "/home", 0755);
  }
  for (const std::string& folder : rejected) RemoveTree(folder);
  const std::string& root = Root();
  MakeFolder(root + "/tmp", 0777);
  MakeFolder(root + "/run", 0700);
  MakeFolder(root + "/machine", 0755);
  setenv("HOME", (root + "/home").c_str(), 1);
  setenv("TMPDIR", (root + "/tmp").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/home/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root + "/home/.cache").c_str(), 1);
  setenv("XDG_STATE_HOME", (root + "/home/.local/state").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
  // No test reaches the machine's own session bus (and through it the user's
  // keyring): the address names a socket that does not exist, and the runtime
  // folder above holds no "bus". A test that needs a keychain starts its own
  // bus (tests/support/KeyringSession.h).
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root + "/run/no-session-bus").c_str(), 1);
  unsetenv("DBUS_STARTER_ADDRESS");
  unsetenv("DBUS_STARTER_BUS_TYPE");
  setenv("TZ", "UTC", 1);
  tzset();
  setenv("LC_ALL", "C", 1);
  std::setlocale(LC_ALL, "C");
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                           "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"})
    unsetenv(name);
  setenv("VORB_CONSOLE_USER", "", 1);
  setenv("VORB_ROOT_PREFIX", (root + "/machine").c_str(), 1);
  umask(022);
  // The host-style log's per-user lock is keyed on the home folder.
  RemoveSemaphoreSetAtExit(root + "/home", 0x7FFFFF9B);
}

void CleanUpIsolation() {
  {
    std::lock_guard<std::mutex> guard(CleanupMutex());
    for (key_t key : SemaphoreKeys()) {
      int set = semget(key, 0, 0);
      if (set >= 0) semctl(set, 0, IPC_RMID);
    }
    SemaphoreKeys().clear();
  }
  if (Root().empty() || std::getenv("VORB_KEEP_TEST_DIRS") != nullptr) return;
  nftw(Root().c_str(), ChmodEntry, 32, FTW_PHYS);
  nftw(Root().c_str(), RemoveEntry, 32, FTW_DEPTH | FTW_PHYS);
}

const std::string& TestRoot() { return Root(); }

std::string TestHome() { return Root() + "/home"; }

std::string UserStoreFile() { return TestHome() + "/.local/share/Zorvan/VORB/nmb.db"; }

std::string MakeTempDir(const std::string& hint) {
  static std::atomic<int> counter{0};
  std::string path = Root() + "/" + hint + "-" + std::to_string(++counter);
  MakeFolder(path, 0755);
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

void RemoveTree(const std::string& path) {
  nftw(path.c_str(), ChmodEntry, 32, FTW_PHYS);
  nftw(path.c_str(), RemoveEntry, 32, FTW_DEPTH | FTW_PHYS);
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

int RunInChild(const std::function<int()>& body, std::chrono::milliseconds deadline) {
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    int rc = 1;
    try {
      rc = body();
    } catch (...) {
      rc = 99;
    }
    std::fflush(nullptr);
    _exit(rc & 0xff);
  }
  return WaitChild(child, deadline);
}

int RunAsNobody(const std::function<int()>& body, std::chrono::milliseconds deadline) {
  struct passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return -2;
  uid_t uid = nobody->pw_uid;
  gid_t gid = nobody->pw_gid;
  return RunInChild(
      [&]() -> int {
        if (setgroups(0, nullptr) != 0 && geteuid() == 0) return 254;
        if (setgid(gid) != 0 || setuid(uid) != 0) return 254;
        return body();
      },
      deadline);
}

void RemoveSemaphoreSetAtExit(const std::string& path, int id) {
  key_t key = ftok(path.c_str(), id);
  if (key == -1) return;
  std::lock_guard<std::mutex> guard(CleanupMutex());
  SemaphoreKeys().insert(key);
}

}  // namespace vorbtest

#pragma once
// Test isolation and small helpers shared by every test executable.
//
// Before any test runs, IsolateProcess (called by TestMain.cpp) gives the
// process its own temporary root folder and points HOME, the XDG folders and
// TMPDIR into it, points the session bus (DBUS_SESSION_BUS_ADDRESS,
// XDG_RUNTIME_DIR) where none exists, sets TZ=UTC and LC_ALL=C, clears the
// proxy variables, says that nobody is at the console (VORB_CONSOLE_USER="") and puts machine-wide
// folders below the root (VORB_ROOT_PREFIX). Everything a test makes lives
// below TestRoot() and is removed when the process ends.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace vorbtest {

void IsolateProcess();
void CleanUpIsolation();

// The process's temporary root folder.
const std::string& TestRoot();
// The temporary HOME (TestRoot()/home).
std::string TestHome();
// The store file that the library makes for the user of the temporary HOME,
// in that user's Application Support folder (XDG_DATA_HOME).
std::string UserStoreFile();
// A new, empty folder below the root whose name starts with `hint`.
std::string MakeTempDir(const std::string& hint = "dir");

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
// Removes a folder and everything below it without following links.
void RemoveTree(const std::string& path);

// Polls `condition` until it holds or the deadline passes; true when it held.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Runs `body` in a forked child and returns its exit status (the value
// `body` returned, 0..255), or -1 when the child crashed or outlived
// `deadline` (it is then killed).
int RunInChild(const std::function<int()>& body,
               std::chrono::milliseconds deadline = std::chrono::seconds(30));

// Like RunInChild, with the child's user and group ids dropped to "nobody"
// first. -2 when there is no such user, 254 when the switch fails; tests
// skip in both cases.
int RunAsNobody(const std::function<int()>& body,
                std::chrono::milliseconds deadline = std::chrono::seconds(30));

// Removes, when this process ends, the System V semaphore set of
// ftok(path, id) if it still exists (computed now, while the path exists).
void RemoveSemaphoreSetAtExit(const std::string& path, int id);

}  // namespace vorbtest

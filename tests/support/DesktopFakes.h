#pragma once
// Fakes of the desktop services (platform/desktop/), for the tests of their
// callers. Each records its calls and answers as the test sets; constructing
// one installs it in place of the Linux service, destroying it brings that
// back. Use one of each kind at a time, on the test's thread.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/DesktopOpener.h"
#include "platform/desktop/FolderHider.h"
#include "platform/desktop/ForegroundLauncher.h"
#include "platform/desktop/NotificationPoster.h"
#include "platform/desktop/ProcessRaiser.h"
#include "platform/desktop/RunLoop.h"
#include "platform/desktop/ScreenInfo.h"

namespace vorbtest {

// Installs `fake` as the current service of `Service` for its lifetime.
template <typename Service>
class Installed : public Service {
 public:
  Installed() { Service::Install(this); }
  ~Installed() override { Service::Install(nullptr); }
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;
};

class FakeForegroundLauncher : public Installed<platform::ForegroundLauncher> {
 public:
  struct Call {
    std::string program;
    std::vector<std::string> arguments;
    bool newInstance;
  };
  Answer Launch(const std::string& program, const std::vector<std::string>& arguments,
                bool newInstance, pid_t* pid) override {
    calls.push_back({program, arguments, newInstance});
    if (pid != nullptr && answer == Answer::Started) *pid = nextPid;
    return answer;
  }
  Answer answer = Answer::Started;
  pid_t nextPid = 4242;
  std::vector<Call> calls;
};

class FakeProcessRaiser : public Installed<platform::ProcessRaiser> {
 public:
  // Answers false until it has been asked `raiseOnCall` times (0: never raises).
  bool Raise(pid_t pid) override {
    asked.push_back(pid);
    return raiseOnCall != 0 && asked.size() >= raiseOnCall;
  }
  size_t raiseOnCall = 0;
  std::vector<pid_t> asked;
};

class FakeNotificationPoster : public Installed<platform::NotificationPoster> {
 public:
  void Post(const std::string& name, const std::string& object) override {
    posted.emplace_back(name, object);
  }
  std::vector<std::pair<std::string, std::string>> posted;
};

class FakeFolderHider : public Installed<platform::FolderHider> {
 public:
  bool SetHidden(const std::string& folder, bool hidden) override {
    calls.emplace_back(folder, hidden);
    return succeed;
  }
  bool succeed = true;
  std::vector<std::pair<std::string, bool>> calls;
};

class FakeDesktopOpener : public Installed<platform::DesktopOpener> {
 public:
  bool OpenURL(const std::string& url) override {
    urls.push_back(url);
    return succeed;
  }
  bool OpenFolder(const std::string& path) override {
    folders.push_back(path);
    return succeed;
  }
  bool succeed = true;
  std::vector<std::string> urls;
  std::vector<std::string> folders;
};

// A run loop whose clock moves only when it is run: RunFor adds its interval
// at once, so a wait of seconds passes in no time. Elapsed() is the time its
// clock has moved since it was made.
class FakeRunLoop : public Installed<platform::RunLoop> {
 public:
  Clock::time_point Now() override { return start_ + elapsed_; }
  void RunFor(std::chrono::milliseconds interval) override { elapsed_ += interval; }
  std::chrono::milliseconds Elapsed() const { return elapsed_; }

 private:
  Clock::time_point start_ = Clock::now();
  std::chrono::milliseconds elapsed_{0};
};

class FakeScreenInfo : public Installed<platform::ScreenInfo> {
 public:
  std::optional<double> MainScreenDotsPerInch() override { return dotsPerInch; }
  std::optional<double> dotsPerInch;
};

}  // namespace vorbtest

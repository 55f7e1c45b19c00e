// The workflow lock is keyed on "/tmp" with a fixed id, so these tests run
// one at a time (and, as root, each in an IPC namespace of its own).
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/settings/Settings.h"
#include "tests/support/DesktopFakes.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/native/NativeTestSupport.h"
#include "utils/native/NotificationWorkflows.h"

namespace {

constexpr int kWorkflowLockId = 77445459;

const std::pair<std::string, std::string> kTerminate = {
    "test.notifier.id.TerminateInstance_Notification", "test.notifier.id"};

class Workflows : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetSetting(platform::settings::kTrellisNotifierId, "test.notifier.id");
    vorbtest::RemoveSemaphoreSetAtExit("/tmp", kWorkflowLockId);
  }
  void TearDown() override { platform::ResetSetting(platform::settings::kTrellisNotifierId); }

  // A second process holding one unit of the workflow lock.
  std::unique_ptr<vorbtest::Subprocess> Workflow() {
    auto peer = std::make_unique<vorbtest::Subprocess>(std::vector<std::string>{LOCK_PEER_PATH});
    EXPECT_EQ(peer->Ask("system-units " + std::to_string(kWorkflowLockId) + " 255"),
              std::string("ok"));
    EXPECT_EQ(peer->Ask("units-acquire"), std::string("ok"));
    return peer;
  }
};

// A poster that, like a workflow that obeys, has the unit given back as soon
// as the notification is out.
class ObeyingWorkflow : public vorbtest::FakeNotificationPoster {
 public:
  explicit ObeyingWorkflow(vorbtest::Subprocess& peer) : peer_(peer) {}
  void Post(const std::string& name, const std::string& object) override {
    FakeNotificationPoster::Post(name, object);
    released = peer_.Ask("units-release") == std::optional<std::string>("ok");
  }
  bool released = false;

 private:
  vorbtest::Subprocess& peer_;
};

TEST_F(Workflows, NoUnitTakenIsAllClosedWithoutAPost) {
  vorbtest::FakeNotificationPoster poster;
  vorbtest::FakeRunLoop loop;
  nativetest::LogCapture log;
  EXPECT_TRUE(utilCloseAllNotificationWorkflows());
  EXPECT_TRUE(poster.posted.empty());
  EXPECT_EQ(loop.Elapsed(), std::chrono::milliseconds(0));
  EXPECT_TRUE(log.NativeLines().empty());
}

TEST_F(Workflows, AWorkflowThatEndsAfterTheNotificationIsClosed) {
  auto peer = Workflow();
  ObeyingWorkflow poster(*peer);
  vorbtest::FakeRunLoop loop;
  nativetest::LogCapture log;
  EXPECT_TRUE(utilCloseAllNotificationWorkflows());
  EXPECT_TRUE(poster.released);
  EXPECT_EQ(poster.posted, (std::vector<std::pair<std::string, std::string>>{kTerminate}));
  EXPECT_EQ(loop.Elapsed(), std::chrono::milliseconds(500))
      << "found free at the first look after the post";
  EXPECT_TRUE(log.NativeLines().empty());
}

TEST_F(Workflows, AWorkflowThatKeepsItsUnitFailsAfterThirtySeconds) {
  auto peer = Workflow();
  vorbtest::FakeNotificationPoster poster;
  vorbtest::FakeRunLoop loop;
  nativetest::LogCapture log;
  EXPECT_FALSE(utilCloseAllNotificationWorkflows());
  EXPECT_EQ(poster.posted, (std::vector<std::pair<std::string, std::string>>{kTerminate}));
  EXPECT_EQ(loop.Elapsed(), std::chrono::seconds(30));
  EXPECT_EQ(log.NativeLines(), std::vector<std::string>{
                                   "FATAL Error Failed to close all Non Deployment Workflows ..."});
}

TEST_F(Workflows, ALockWithoutItsSemaphoreSetCannotBeMade) {
  // A set of another shape under the lock's key: the lock cannot use it.
  key_t key = ftok("/tmp", kWorkflowLockId);
  ASSERT_NE(key, -1);
  int set = semget(key, 1, IPC_CREAT | IPC_EXCL | 0600);
  if (set < 0) GTEST_SKIP() << "the workflow lock's key is in use on this machine";
  vorbtest::FakeNotificationPoster poster;
  nativetest::LogCapture log;
  EXPECT_FALSE(utilCloseAllNotificationWorkflows());
  semctl(set, 0, IPC_RMID);
  EXPECT_TRUE(poster.posted.empty());
  EXPECT_EQ(log.NativeLines(),
            std::vector<std::string>{
                "FATAL Error Failed to Create GlobalNonDeploymentWorkflowLock Object ..."});
}

}  // namespace

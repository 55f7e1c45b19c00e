#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "applet/entry/AppletGlobals.h"
#include "applet/processor/KeyfoldBLMessageProcessor.h"
#include "tests/support/SharedHold.h"
#include "utils/logging/UtilityLog.h"

namespace {

using SignInSessionNS::SignInSession;

class FakeSession : public SignInSession {
 public:
  FakeSession() : SignInSession(nullptr) {}
  bool IsSafeToReleaseRef() override { return true; }
};

// Both accessors, first called from two threads released at the same moment,
// give the one processor.
TEST(Processor, GetInstanceAndGetMessageManagerGiveOneObject) {
  std::promise<void> start;
  std::shared_future<void> go = start.get_future().share();
  auto viaInstance = std::async(std::launch::async, [go] {
    go.wait();
    return static_cast<ProcessMessageManager*>(KeyfoldBLMessageProcessor::GetInstance());
  });
  auto viaManager = std::async(std::launch::async, [go] {
    go.wait();
    return GetMessageManager();
  });
  start.set_value();
  ProcessMessageManager* first = viaInstance.get();
  ProcessMessageManager* second = viaManager.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(GetMessageManager(), first);
}

TEST(Processor, SessionMapOperations) {
  KeyfoldBLMessageProcessor* processor = KeyfoldBLMessageProcessor::GetInstance();
  FakeSession a;
  FakeSession b;

  EXPECT_EQ(processor->GetGUIDForSignInSession(nullptr), "");
  EXPECT_EQ(processor->GetGUIDForSignInSession(&a), "");
  processor->SetSignInSessionForGUID("ID-1", nullptr);
  EXPECT_EQ(processor->GetSignInSessionForGUID("ID-1"), nullptr);

  processor->SetSignInSessionForGUID("ID-1", &a);
  EXPECT_EQ(processor->GetSignInSessionForGUID("ID-1"), &a);
  EXPECT_EQ(processor->GetGUIDForSignInSession(&a), "ID-1");
  EXPECT_EQ(processor->GetGUIDForSignInSession(&b), "");

  processor->SetSignInSessionForGUID("ID-1", &b);
  EXPECT_EQ(processor->GetSignInSessionForGUID("ID-1"), &b);
  EXPECT_EQ(processor->GetGUIDForSignInSession(&a), "");

  processor->SetSignInSessionForGUID("ID-0", &b);
  EXPECT_EQ(processor->GetGUIDForSignInSession(&b), "ID-1");
  processor->SetSignInSessionForGUID("ID-2", &b);
  EXPECT_EQ(processor->GetGUIDForSignInSession(&b), "ID-2");

  processor->DeleteSignInSessionForGUID("missing");
  EXPECT_EQ(processor->GetSignInSessionForGUID("ID-0"), &b);
  processor->DeleteSignInSessionForGUID("ID-2");
  EXPECT_EQ(processor->GetSignInSessionForGUID("ID-2"), nullptr);
  EXPECT_EQ(processor->GetGUIDForSignInSession(&b), "ID-1");
}

TEST(Processor, InitializeAndFinalizeEmptyTheMapAndKeepTheLock) {
  KeyfoldBLMessageProcessor* processor = KeyfoldBLMessageProcessor::GetInstance();
  InitializationStructure callbacks{0, nullptr, nullptr, 0, 0};
  FakeSession session;

  processor->SetSignInSessionForGUID("S", &session);
  EXPECT_EQ(processor->initialize("<CommandLineArguments/>", &callbacks), 1);
  EXPECT_EQ(processor->GetSignInSessionForGUID("S"), nullptr);

  processor->SetSignInSessionForGUID("S", &session);
  EXPECT_EQ(processor->finalize("bye"), 1);
  EXPECT_EQ(processor->GetSignInSessionForGUID("S"), nullptr);

  // Finalize again, and initialize again: the live lock is neither destroyed
  // nor initialised anew.
  EXPECT_EQ(processor->finalize("again"), 1);
  EXPECT_EQ(processor->initialize("<CommandLineArguments/>", &callbacks), 1);
  EXPECT_EQ(processor->finalize("last"), 1);
  VORBUtils::SetLogger(nullptr, nullptr);
}

TEST(Processor, RegistersTheSevenCommandsOnItself) {
  KeyfoldBLMessageProcessor* processor = KeyfoldBLMessageProcessor::GetInstance();
  InitializationStructure callbacks{0, nullptr, nullptr, 0, 0};
  processor->initialize("<CommandLineArguments/>", &callbacks);
  std::set<std::string> names;
  for (const auto& entry : ProcessMessageManager::mFunctionMapper) {
    names.insert(entry.first);
    EXPECT_NE(entry.second.method, nullptr) << entry.first;
    EXPECT_EQ(entry.second.object, nullptr) << entry.first;
  }
  EXPECT_EQ(names, (std::set<std::string>{"OpenSession", "SignOutUser", "FetchUserCredentials",
                                          "AuthenticateQLTUserAsync", "AuthorizeQLTUser",
                                          "CloseSession", "SigningOut"}));
  ProcessMessageOutput output;
  EXPECT_TRUE(processor->processMessage("SigningOut", "", output, MessageObject()));
  EXPECT_STREQ(output.staticText, "Success");
  processor->finalize("");
  VORBUtils::SetLogger(nullptr, nullptr);
}

// A start that changes nothing (the same identity, the same commands) does
// not wait for a thread that is reading the state; one that finds a command
// changed puts it back.
TEST(Processor, RepeatedInitializeChangesOnlyWhatDiffers) {
  KeyfoldBLMessageProcessor* processor = KeyfoldBLMessageProcessor::GetInstance();
  InitializationStructure callbacks{0, nullptr, nullptr, 0, 0};
  const char startup[] =
      "<CommandLineArguments><appletID>com.zorvan.A</appletID></CommandLineArguments>";
  ASSERT_EQ(processor->initialize(startup, &callbacks), 1);

  std::future<int> again;
  {
    vorbtest::SharedHold<ReadMostlyLock> reader(AppletStateLock());
    again =
        std::async(std::launch::async, [&] { return processor->initialize(startup, &callbacks); });
    EXPECT_EQ(again.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
  EXPECT_EQ(again.get(), 1);
  EXPECT_EQ(processor->appletID, "com.zorvan.A");

  ProcessMessageManager::mFunctionMapper["SigningOut"] =
      ProcessMessageManager::mFunctionMapper["CloseSession"];
  EXPECT_EQ(processor->initialize(startup, &callbacks), 1);
  ProcessMessageOutput output;
  EXPECT_TRUE(processor->processMessage("SigningOut", "", output, MessageObject()));
  EXPECT_STREQ(output.staticText, "Success");
  processor->finalize("");
  VORBUtils::SetLogger(nullptr, nullptr);
}

}  // namespace

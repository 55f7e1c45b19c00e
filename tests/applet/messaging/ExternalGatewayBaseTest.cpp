/*
 * Drives ExternalGatewayBase against a fake host made of plain callback functions. The callbacks
 * take no context argument, so HostSend and HostRelease find their HostRecord through the global
 * gHost, which the fixture sets before each test and clears after it. A test prepares the reply in
 * that record, registers the callbacks, sends a message, then checks the returned text and what
 * the host saw. The main rule under test is the order of copy and release: the gateway copies the
 * reply first and then hands the host's own pointer back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "applet/messaging/ExternalGatewayBase.h"

namespace {

// What the fake host saw and did.
struct HostRecord {
  std::vector<std::string> messages;
  std::vector<int32_t> versions;
  std::vector<std::string> requestIDs;
  // Handed to the gateway as it is, so a test can compare the released pointer with it.
  const char* reply = nullptr;
  bool giveRelease = false;
  std::vector<const char*> released;
};

HostRecord* gHost = nullptr;

bool HostRelease(const char* text) {
  gHost->released.push_back(text);
  return true;
}

const char* HostSend(MessageStruct* message, ReleaseFnPtr* release) {
  gHost->messages.push_back(message->message);
  gHost->versions.push_back(message->version);
  // A std::string cannot be built from a null pointer. The marker also keeps a null request ID
  // distinct from an empty one.
  gHost->requestIDs.push_back(message->requestID ? message->requestID : "<null>");
  // Without giveRelease the slot is left as the gateway set it, which is how a host says that its
  // reply needs no release.
  if (gHost->giveRelease) *release = HostRelease;
  return gHost->reply;
}

class Gateway : public ::testing::Test {
 protected:
  void SetUp() override { gHost = &host; }
  void TearDown() override { gHost = nullptr; }
  // The last two values must come back as word3 and word4 after registration.
  InitializationStructure init{7, HostSend, nullptr, 3, 4};
  HostRecord host;
};

}  // namespace

TEST_F(Gateway, WithoutASendCallbackNothingIsCalled) {
  ExternalGatewayBase gateway;
  MessageObject message;
  EXPECT_EQ(gateway.sendMessage(message), "");
  // Registration succeeds even without a send callback; sending then gives empty text.
  InitializationStructure noSend{0, nullptr, nullptr, 0, 0};
  EXPECT_TRUE(gateway.registerHost(&noSend));
  EXPECT_EQ(gateway.sendMessage(message), "");
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(Gateway, RegisterHostCopiesTheWordsAndRefusesNull) {
  ExternalGatewayBase gateway;
  EXPECT_TRUE(gateway.registerHost(&init));
  EXPECT_EQ(gateway.sendMessageFnPtr, &HostSend);
  EXPECT_EQ(gateway.word3, 3u);
  EXPECT_EQ(gateway.word4, 4u);
  EXPECT_FALSE(gateway.registerHost(nullptr));
  EXPECT_EQ(gateway.sendMessageFnPtr, &HostSend) << "unchanged";
  EXPECT_EQ(gateway.word3, 3u);
}

TEST_F(Gateway, ReleaseFunctionIsCalledOnceWithTheHostsPointerAfterCopying) {
  static char reply[] = "host reply";
  host.reply = reply;
  host.giveRelease = true;
  ExternalGatewayBase gateway;
  gateway.registerHost(&init);
  MessageObject message;
  message.message = "Hello";
  EXPECT_EQ(gateway.sendMessage(message), "host reply");
  ASSERT_EQ(host.released.size(), 1u);
  // Compares addresses, not contents: the host must get back the very pointer it gave out.
  EXPECT_EQ(host.released[0], reply);
  ASSERT_EQ(host.versions.size(), 1u);
  EXPECT_EQ(host.versions[0], 2);
  EXPECT_EQ(host.requestIDs[0], "") << "an empty, non-null request id";
}

TEST_F(Gateway, CopyIsMadeBeforeTheHostFreesItsReply) {
  // The host frees (and scribbles over) its text in the release function.
  struct Local {
    static bool Scribble(const char* text) {
      // Overwriting before freeing makes a copy taken too late show up as a run of X or as an
      // invalid read.
      std::memset(const_cast<char*>(text), 'X', std::strlen(text));
      std::free(const_cast<char*>(text));
      return true;
    }
    static const char* Send(MessageStruct*, ReleaseFnPtr* release) {
      *release = Scribble;
      return strdup("allocated by host");
    }
  };
  ExternalGatewayBase gateway;
  InitializationStructure scribbling{0, Local::Send, nullptr, 0, 0};
  gateway.registerHost(&scribbling);
  EXPECT_EQ(gateway.sendMessage(MessageObject()), "allocated by host");
}

TEST_F(Gateway, NullReplyGivesEmptyTextAndNoRelease) {
  host.reply = nullptr;
  // A release function is offered although there is no text, and it must not be called with null.
  host.giveRelease = true;
  ExternalGatewayBase gateway;
  gateway.registerHost(&init);
  EXPECT_EQ(gateway.sendMessageToHost(MessageObject()), "");
  EXPECT_TRUE(host.released.empty());
}

TEST_F(Gateway, ReplyWithoutReleaseIsCopiedAndNothingIsCalled) {
  host.reply = "static reply";
  ExternalGatewayBase gateway;
  gateway.registerHost(&init);
  EXPECT_EQ(gateway.sendMessage(MessageObject()), "static reply");
  EXPECT_TRUE(host.released.empty());
}

TEST_F(Gateway, CoreAndContainerSendsSetTheTargetType) {
  host.reply = "ok";
  ExternalGatewayBase gateway;
  gateway.registerHost(&init);
  MessageObject message;
  // The caller's own object is changed: the target type is written into it before sending.
  gateway.sendMessageToCore(message);
  EXPECT_EQ(message.targetType, "Core");
  gateway.sendMessageToProcContainer(message);
  EXPECT_EQ(message.targetType, "ProcessExe");
  EXPECT_EQ(host.messages.size(), 2u);
}

/*
 * Checks message ports that are found by name within the process: delivery, ownership of a name,
 * and shutdown while another thread sends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/ports/MessagePort.h"

namespace {

TEST(MessagePort, DeliversToTheNamedPortOnly) {
  std::vector<int32_t> first, second;
  platform::LocalMessagePort a("port a", [&](int32_t id) { first.push_back(id); });
  platform::LocalMessagePort b("port b", [&](int32_t id) { second.push_back(id); });
  ASSERT_TRUE(a.valid());
  EXPECT_TRUE(platform::SendPortMessage("port a", 1));
  EXPECT_TRUE(platform::SendPortMessage("port b", 7));
  EXPECT_FALSE(platform::SendPortMessage("port c", 1));
  // Read right after sending, so the handlers must have run before SendPortMessage returned.
  EXPECT_EQ(first, std::vector<int32_t>{1});
  EXPECT_EQ(second, std::vector<int32_t>{7});
}

TEST(MessagePort, NameIsTakenOnceAndFreedByInvalidateOrDestruction) {
  // Each handler adds its own weight, so the sum tells who was called: 1 from port and 10 from
  // again make 11, while a call to twin would add 100.
  int calls = 0;
  {
    platform::LocalMessagePort port("shared name", [&](int32_t) { ++calls; });
    platform::LocalMessagePort twin("shared name", [&](int32_t) { calls += 100; });
    EXPECT_FALSE(twin.valid());
    EXPECT_TRUE(platform::SendPortMessage("shared name", 1));
    port.invalidate();
    EXPECT_FALSE(platform::SendPortMessage("shared name", 1));
  }
  platform::LocalMessagePort again("shared name", [&](int32_t) { calls += 10; });
  EXPECT_TRUE(again.valid());
  EXPECT_TRUE(platform::SendPortMessage("shared name", 1));
  EXPECT_EQ(calls, 11);
}

TEST(MessagePort, HandlerNeverRunsAfterInvalidate) {
  std::atomic<bool> invalidated{false};
  std::atomic<int> lateCalls{0};
  platform::LocalMessagePort port("raced", [&](int32_t) {
    if (invalidated.load()) ++lateCalls;
  });
  std::thread sender([] {
    for (int i = 0; i < 2000; ++i) platform::SendPortMessage("raced", 1);
  });
  port.invalidate();
  // Set only after invalidate has returned, so a handler that sees true has run too late.
  invalidated.store(true);
  sender.join();
  EXPECT_EQ(lateCalls.load(), 0);
}

}  // namespace

#pragma once
// ExternalGatewayBase: the way out to the host.
//
// Keeps copies of the host's callback words (set by registerHost at every
// initialize, kept until process exit) and hands a message to the host's send
// callback as one synchronous call on the calling thread, taking back a copy of
// the reply and giving the host's release function its due. Any thread: the
// library reads and writes the words atomically (utils/locks/AtomicWord.h).

#include <cstdint>
#include <string>

#include "applet/messaging/MessageObject.h"
#include "qltsignin/HostInterface.h"

class ExternalGatewayBase {
 public:
  // False for a null structure (nothing changes); else copies the send and log
  // callbacks and word3, word4, and returns true.
  bool registerHost(const InitializationStructure* init);

  // Hands the message to the host; "" when no send callback is registered or
  // the host replies null. A release function the host hands back is called
  // once, after the reply was copied.
  std::string sendMessage(const MessageObject& message);
  std::string sendMessageToHost(const MessageObject& message);
  // Set the message's targetType to "Core" / "ProcessExe", then sendMessage.
  std::string sendMessageToCore(MessageObject& message);
  std::string sendMessageToProcContainer(MessageObject& message);

  SendMessageFnPtr sendMessageFnPtr = nullptr;
  LogMessageFnPtr logMessageFnPtr = nullptr;
  uint32_t word3 = 0;
  uint32_t word4 = 0;
};

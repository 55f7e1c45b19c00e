/*
 * Stores the host's callbacks one word at a time and passes messages out through the send
 * callback. A send reaches the host only after registerHost has stored a non-null callback. The
 * Core and ProcessExe sends differ from the plain one only in targetType, which stays changed in
 * the caller's object afterwards.
 */
#include "applet/messaging/ExternalGatewayBase.h"

#include "utils/locks/AtomicWord.h"

bool ExternalGatewayBase::registerHost(const InitializationStructure* init) {
  if (init == nullptr) return false;
  VORBUtils::StoreAtomically(sendMessageFnPtr, init->sendMessageFnPtr);
  VORBUtils::StoreAtomically(logMessageFnPtr, init->logMessageFnPtr);
  VORBUtils::StoreAtomically(word3, init->word3);
  VORBUtils::StoreAtomically(word4, init->word4);
  return true;
}

std::string ExternalGatewayBase::sendMessage(const MessageObject& message) {
  // Loaded once into a local, so the pointer tested for null is the one called, even if
  // registerHost runs in between.
  SendMessageFnPtr send = VORBUtils::LoadAtomically(sendMessageFnPtr);
  if (send == nullptr) return "";
  ReleaseFnPtr release = nullptr;
  // The structure and its texts belong to the message, which must stay unchanged until the
  // callback returns.
  const char* reply = send(message.convertToMessageStruct(), &release);
  if (reply == nullptr) return "";
  std::string copy;
  try {
    copy = reply;
  } catch (...) {
    // The host's text is given back even when the copy cannot be made.
    if (release != nullptr) release(reply);
    throw;
  }
  if (release != nullptr) release(reply);
  return copy;
}

std::string ExternalGatewayBase::sendMessageToHost(const MessageObject& message) {
  return sendMessage(message);
}

std::string ExternalGatewayBase::sendMessageToCore(MessageObject& message) {
  message.targetType = "Core";
  return sendMessage(message);
}

std::string ExternalGatewayBase::sendMessageToProcContainer(MessageObject& message) {
  message.targetType = "ProcessExe";
  return sendMessage(message);
}

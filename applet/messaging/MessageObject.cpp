#include "applet/messaging/MessageObject.h"

#include <cstring>

namespace {

std::unique_ptr<MessageStruct> ZeroFilledStruct() {
  auto buffer = std::make_unique<MessageStruct>();
  std::memset(buffer.get(), 0, sizeof(MessageStruct));
  return buffer;
}

}  // namespace

MessageObject::MessageObject() : targetType("Invalid"), messageStruct(ZeroFilledStruct()) {
  messageStruct->version = 1;
}

MessageObject::MessageObject(const MessageStruct& source)
    : targetType(source.targetType),
      targetID(source.targetID),
      targetVersion(source.targetVersion),
      targetInstanceID(source.targetInstanceID),
      sourceID(source.sourceID),
      sourceVersion(source.sourceVersion),
      sourceInstanceID(source.sourceInstanceID),
      message(source.message),
      xmlData(source.xmlData),
      isAsync(source.isAsync != 0),
      enableLog(source.enableLog != 0),
      mainThread(source.mainThread != 0),
      isMsgExternal(source.isMsgExternal != 0),
      messageStruct(ZeroFilledStruct()) {
  if (source.version >= 2 && source.requestID != nullptr) requestID = source.requestID;
}

MessageObject::MessageObject(const MessageObject& other) : messageStruct(ZeroFilledStruct()) {
  copyFieldsFrom(other);
}

MessageObject& MessageObject::operator=(const MessageObject& other) {
  if (this != &other) copyFieldsFrom(other);
  return *this;
}

MessageObject::~MessageObject() = default;

void MessageObject::copyFieldsFrom(const MessageObject& other) {
  targetType = other.targetType;
  targetID = other.targetID;
  targetVersion = other.targetVersion;
  targetInstanceID = other.targetInstanceID;
  sourceID = other.sourceID;
  sourceVersion = other.sourceVersion;
  sourceInstanceID = other.sourceInstanceID;
  requestID = other.requestID;
  message = other.message;
  xmlData = other.xmlData;
  isAsync = other.isAsync;
  enableLog = other.enableLog;
  mainThread = other.mainThread;
  isMsgExternal = other.isMsgExternal;
}

MessageStruct* MessageObject::convertToMessageStruct() const {
  MessageStruct* out = messageStruct.get();
  out->version = 2;
  out->targetType = targetType.c_str();
  out->targetID = targetID.c_str();
  out->targetVersion = targetVersion.c_str();
  out->targetInstanceID = targetInstanceID.c_str();
  out->sourceID = sourceID.c_str();
  out->sourceVersion = sourceVersion.c_str();
  out->sourceInstanceID = sourceInstanceID.c_str();
  out->message = message.c_str();
  out->xmlData = xmlData.c_str();
  out->isAsync = isAsync ? 1 : 0;
  out->enableLog = enableLog ? 1 : 0;
  out->mainThread = mainThread ? 1 : 0;
  out->requestID = requestID.c_str();
  out->isMsgExternal = isMsgExternal ? 1 : 0;
  return out;
}

bool MessageObject::IsValidMessageStruct(const MessageStruct* message) {
  return message != nullptr && message->targetType != nullptr && message->targetID != nullptr &&
         message->targetVersion != nullptr && message->targetInstanceID != nullptr &&
         message->sourceID != nullptr && message->sourceVersion != nullptr &&
         message->sourceInstanceID != nullptr && message->message != nullptr &&
         message->xmlData != nullptr;
}

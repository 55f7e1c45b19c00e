#pragma once
// MessageObject: the library's own copy of one message.
//
// Built from a MessageStruct the host handed in (every text is copied; no
// pointer into the host's structure is kept) and turned back into a
// MessageStruct for sending. The structure returned by convertToMessageStruct
// lives inside this object and points into its strings: it is valid until the
// object is changed or destroyed. One object is used by one thread at a time.

#include <memory>
#include <string>

#include "qltsignin/HostInterface.h"

class MessageObject {
 public:
  // targetType "Invalid", other texts empty, enableLog true, other flags false.
  MessageObject();
  // Copies the nine texts and the flags. requestID is copied only when version
  // is 2 or more; a null requestID then reads as empty.
  explicit MessageObject(const MessageStruct& source);
  // Copies texts and flags; the copy has a buffer of its own.
  MessageObject(const MessageObject& other);
  // Copies texts and flags; this object keeps its own buffer.
  MessageObject& operator=(const MessageObject& other);
  ~MessageObject();

  // Fills the object's own structure from the current fields (version 2, every
  // text non-null) and returns it.
  MessageStruct* convertToMessageStruct() const;

  // True when the structure and its nine texts targetType..xmlData are non-null.
  static bool IsValidMessageStruct(const MessageStruct* message);

  std::string targetType;
  std::string targetID;
  std::string targetVersion;
  std::string targetInstanceID;
  std::string sourceID;
  std::string sourceVersion;
  std::string sourceInstanceID;
  std::string requestID;
  std::string message;
  std::string xmlData;
  bool isAsync = false;
  bool enableLog = true;
  bool mainThread = false;
  bool isMsgExternal = false;

 private:
  void copyFieldsFrom(const MessageObject& other);

  std::unique_ptr<MessageStruct> messageStruct;
};

#pragma once
// MessageObject: the library's own copy of one message.
//
// Built from a MessageStruct the host handed in (every text is copied; no
// pointer into the host's structure is kept) and turned back into a
// MessageStruct for sending. The structure returned by convertToMessageStruct
// lives inside this object and points into its strings: it is valid until the
// object is changed or destroyed. One object is used by one thread at a time.
//
// A message also has an XML form: the document <command> with one child
// element per field (requestID, targetType, targetID, targetVersion,
// targetInstanceID, sourceID, sourceVersion, sourceInstanceID, message,
// isAsync, enableLog, mainThread, isMsgExternal, xmlData, in that order), the
// flags as "true" or "false". A payload that is an XML document is embedded as
// the only child of xmlData (its root element; what stands around the root is
// not kept); any other payload is xmlData's text.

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
  // Reads the XML form: every field starts as in the default constructor and
  // is taken from the first element of its name below a `command` element, at
  // any depth; a field without one keeps its start value. isAsync and
  // mainThread are set only by the exact text "true", enableLog is cleared
  // only by the exact text "false"; isMsgExternal is not read. The payload is
  // the markup of xmlData's first child element, else xmlData's text with
  // entities and CDATA sections resolved. Empty or unparsable input leaves
  // every start value.
  explicit MessageObject(const std::string& xml);
  // Copies texts and flags; the copy has a buffer of its own.
  MessageObject(const MessageObject& other);
  // Copies texts and flags; this object keeps its own buffer.
  MessageObject& operator=(const MessageObject& other);
  ~MessageObject();

  // Fills the object's own structure from the current fields (version 2, every
  // text non-null) and returns it.
  MessageStruct* convertToMessageStruct() const;

  // The XML form of the message, pretty-printed UTF-8; "<undefined/>"
  // whenever the form would not read back: when a text field, or a payload
  // that is not XML, holds what an XML 1.0 document cannot (invalid UTF-8,
  // NUL or another control character but tab, line feed and carriage
  // return), when an embedded payload's root refers to entities that its own
  // prolog declared, when the document is too long for the reader (past
  // 10,000,000 bytes, libxml2's limit), or when it cannot be built.
  std::string ConvertToXMLString() const;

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

#include "applet/messaging/MessageObject.h"

#include <cstring>
#include <exception>
#include <utility>

#include "platform/text/Utf8.h"
#include "utils/xml/XMLParser.h"

namespace {

// Well-formed XML in its own right: read back by the XML constructor it parses, holds no command
// element and so yields the default fields.
constexpr char kUndefinedXML[] = "<undefined/>";

const char* FlagText(bool flag) { return flag ? "true" : "false"; }

// The zero fill keeps the text pointers null until convertToMessageStruct sets them.
std::unique_ptr<MessageStruct> ZeroFilledStruct() {
  auto buffer = std::make_unique<MessageStruct>();
  std::memset(buffer.get(), 0, sizeof(MessageStruct));
  return buffer;
}

}  // namespace

MessageObject::MessageObject() : targetType("Invalid"), messageStruct(ZeroFilledStruct()) {
  messageStruct->version = 1;
}

// The nine texts must be non-null, because building a std::string from a null pointer is
// undefined; only requestID is tested here.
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
  // The version is tested first, so requestID is not read from a version 1 structure and stays
  // empty there, whatever the field holds.
  if (source.version >= 2 && source.requestID != nullptr) requestID = source.requestID;
}

// The delegated default constructor has already set the start values, so both early returns leave
// a complete message with targetType "Invalid".
MessageObject::MessageObject(const std::string& xml) : MessageObject() {
  if (xml.empty()) return;
  VORBUtils::XMLParser parser;
  if (!parser.initWithXMLString(xml)) return;
  struct Field {
    const char* query;
    std::string* value;
  };
  const Field fields[] = {
      {"//command/requestID", &requestID},
      {"//command/targetType", &targetType},
      {"//command/targetID", &targetID},
      {"//command/targetVersion", &targetVersion},
      {"//command/targetInstanceID", &targetInstanceID},
      {"//command/sourceID", &sourceID},
      {"//command/sourceVersion", &sourceVersion},
      {"//command/sourceInstanceID", &sourceInstanceID},
      {"//command/message", &message},
  };
  for (const Field& field : fields) parser.stringValueForXQuery(field.query, *field.value);

  // The payload: an embedded document comes back as its markup, a text as the
  // text itself, unescaped once.
  if (parser.getNodeForXQuery("//command/xmlData") != nullptr) {
    // The parentheses make [1] choose the first xmlData of the whole document; without them it
    // would mean the first one under each command. The final step matches elements only, so a
    // payload of plain text gives null here and takes the text branch.
    void* embedded = parser.getNodeForXQuery("(//command/xmlData)[1]/*");
    if (embedded != nullptr) {
      parser.getXMLStringOfNode(embedded, xmlData);
    } else {
      parser.stringValueForXQuery("//command/xmlData", xmlData);
    }
  }

  std::string asyncText;
  std::string logText;
  std::string mainThreadText;
  parser.stringValueForXQuery("//command/isAsync", asyncText);
  parser.stringValueForXQuery("//command/enableLog", logText);
  parser.stringValueForXQuery("//command/mainThread", mainThreadText);
  // The tests differ so that a missing or unexpected text falls back to the default: "TRUE" leaves
  // isAsync false, and "no" leaves enableLog true.
  isAsync = asyncText == "true";
  enableLog = logText != "false";
  mainThread = mainThreadText == "true";
}

MessageObject::MessageObject(const MessageObject& other) : messageStruct(ZeroFilledStruct()) {
  copyFieldsFrom(other);
}

// A structure obtained earlier from this object may point at replaced text after the assignment,
// so convertToMessageStruct must be called again before it is used.
MessageObject& MessageObject::operator=(const MessageObject& other) {
  if (this != &other) copyFieldsFrom(other);
  return *this;
}

MessageObject::~MessageObject() = default;

// The fields are listed by hand and both copy operations rely on this list: a field added to the
// class but not here would be lost in copies.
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

// Can be const because only the structure behind the pointer changes. Each call refills the same
// structure, so a second call also changes what an earlier caller holds.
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

std::string MessageObject::ConvertToXMLString() const {
  try {
    const std::pair<const char*, const std::string*> texts[] = {
        {"requestID", &requestID},
        {"targetType", &targetType},
        {"targetID", &targetID},
        {"targetVersion", &targetVersion},
        {"targetInstanceID", &targetInstanceID},
        {"sourceID", &sourceID},
        {"sourceVersion", &sourceVersion},
        {"sourceInstanceID", &sourceInstanceID},
        {"message", &message},
    };
    for (const auto& text : texts)
      if (!platform::IsXmlDocumentText(*text.second)) return kUndefinedXML;

    VORBUtils::XMLParser document;
    void* root = nullptr;
    if (!document.initWithXMLString("<command/>") || !document.getRootNode(root) || root == nullptr)
      return kUndefinedXML;
    for (const auto& text : texts)
      if (!document.addChildToNode(text.first, *text.second, root)) return kUndefinedXML;
    const std::pair<const char*, bool> flags[] = {
        {"isAsync", isAsync},
        {"enableLog", enableLog},
        {"mainThread", mainThread},
        {"isMsgExternal", isMsgExternal},
    };
    for (const auto& flag : flags)
      if (!document.addChildToNode(flag.first, FlagText(flag.second), root)) return kUndefinedXML;
    void* payloadElement = nullptr;
    if (!document.addChildToNode("xmlData", "", root, payloadElement)) return kUndefinedXML;

    bool embedded = false;
    if (!xmlData.empty()) {
      VORBUtils::XMLParser payload;
      void* payloadRoot = nullptr;
      if (payload.initWithXMLString(xmlData) && payload.getRootNode(payloadRoot) &&
          payloadRoot != nullptr) {
        if (!document.addChildToNode(payloadRoot, payloadElement)) return kUndefinedXML;
        embedded = true;
      } else {
        if (!platform::IsXmlDocumentText(xmlData)) return kUndefinedXML;
        if (!document.setValueForXQuery("//command/xmlData", xmlData)) return kUndefinedXML;
      }
    }

    std::string xml;
    if (!document.getXMLString(xml)) return kUndefinedXML;
    // What is written must read back. Its texts can all be held (checked
    // above); but an embedded root may refer to entities that only its own
    // prolog declared, and a longer document than the reader always takes
    // may be refused for its length: those are read back to be sure.
    if (embedded || xml.size() > VORBUtils::XMLParser::kLongestReadableSize) {
      VORBUtils::XMLParser readBack;
      if (!readBack.initWithXMLString(xml)) return kUndefinedXML;
    }
    return xml;
  } catch (const std::exception&) {
    return kUndefinedXML;
  }
}

// requestID is left out because the copying constructor accepts null there.
bool MessageObject::IsValidMessageStruct(const MessageStruct* message) {
  return message != nullptr && message->targetType != nullptr && message->targetID != nullptr &&
         message->targetVersion != nullptr && message->targetInstanceID != nullptr &&
         message->sourceID != nullptr && message->sourceVersion != nullptr &&
         message->sourceInstanceID != nullptr && message->message != nullptr &&
         message->xmlData != nullptr;
}

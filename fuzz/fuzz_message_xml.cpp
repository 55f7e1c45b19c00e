// Arbitrary fields and payload for a message, written in its XML form and read
// back: every field must come back as it was (the external flag as false), a
// payload that is XML as the same tree, any other payload as the same text;
// or the writer must have answered "<undefined/>", which it may only do for
// a text an XML document cannot hold or a payload with a document type of
// its own. Any XML form read back must also give the same message again.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "applet/messaging/MessageObject.h"
#include "platform/text/Utf8.h"
#include "utils/xml/XMLParser.h"

namespace {

// A document's root as compact markup after parsing; nothing for a text that
// is not a document.
bool NormalForm(const std::string& xml, std::string& markup) {
  VORBUtils::XMLParser parser;
  void* root = nullptr;
  return parser.initWithXMLString(xml) && parser.getRootNode(root) && root != nullptr &&
         parser.getXMLStringOfNode(root, markup);
}

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  MessageObject out;
  std::string* texts[] = {&out.requestID,     &out.targetType,       &out.targetID,
                          &out.targetVersion, &out.targetInstanceID, &out.sourceID,
                          &out.sourceVersion, &out.sourceInstanceID, &out.message};
  uint8_t flags = input.ConsumeIntegral<uint8_t>();
  out.isAsync = (flags & 1) != 0;
  out.enableLog = (flags & 2) != 0;
  out.mainThread = (flags & 4) != 0;
  out.isMsgExternal = (flags & 8) != 0;
  for (std::string* text : texts) *text = input.ConsumeRandomLengthString(64);
  out.xmlData = input.ConsumeBytesAsString(input.remaining_bytes());

  bool holdable = platform::IsXmlDocumentText(out.xmlData);
  for (std::string* text : texts) holdable = holdable && platform::IsXmlDocumentText(*text);
  std::string payloadForm;
  bool payloadIsXML = NormalForm(out.xmlData, payloadForm);

  std::string xml = out.ConvertToXMLString();
  if (xml == "<undefined/>") {
    Require(!holdable || out.xmlData.find("<!DOCTYPE") != std::string::npos);
    return 0;
  }

  MessageObject in(xml);
  for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
    std::string* back[] = {&in.requestID,     &in.targetType,       &in.targetID,
                           &in.targetVersion, &in.targetInstanceID, &in.sourceID,
                           &in.sourceVersion, &in.sourceInstanceID, &in.message};
    Require(*back[i] == *texts[i]);
  }
  Require(in.isAsync == out.isAsync && in.enableLog == out.enableLog &&
          in.mainThread == out.mainThread);
  Require(!in.isMsgExternal);
  if (payloadIsXML) {
    std::string backForm;
    Require(NormalForm(in.xmlData, backForm) && backForm == payloadForm);
  } else {
    Require(in.xmlData == out.xmlData);
  }
  return 0;
}

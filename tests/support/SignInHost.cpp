/*
 * Turns field lists into argument documents and the library's XML answers back into field lists,
 * on which the fixture's checks rest. ChildFields does the parsing for both replies and sent
 * messages. SetUp must have initialised the library before OpenSession sends its command. The
 * helpers report bad answers as non-fatal test failures and return empty values, so a test goes on
 * after one.
 */
#include "tests/support/SignInHost.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace vorbtest {

namespace {

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

}  // namespace

// Only values are escaped; a field's name goes into the tags as it is and must be a valid XML
// element name.
std::string ZelArgs(const Fields& fields) {
  std::string xml = "<zelArgs>";
  for (const auto& field : fields) {
    xml += "<" + field.first + ">" + vorbhost::EscapeXml(field.second) + "</" + field.first + ">";
  }
  return xml + "</zelArgs>";
}

Fields OpenSessionArguments() {
  return {{"sessionType", "1"},
          {"callerID", "com.zorvan.TestCaller"},
          {"callerVersion", "1.0"},
          {"callerInstanceID", "caller-1"},
          {"callerType", "Applet"}};
}

std::optional<Fields> ChildFields(const std::string& xml, std::string* rootName) {
  std::unique_ptr<xmlDoc, DocFree> doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) return std::nullopt;
  xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr) return std::nullopt;
  if (rootName != nullptr) *rootName = reinterpret_cast<const char*>(root->name);
  Fields fields;
  for (xmlNode* child = root->children; child != nullptr; child = child->next) {
    // Skips the text nodes that line breaks and indentation between elements produce, and
    // comments.
    if (child->type != XML_ELEMENT_NODE) continue;
    // The content is a copy that the caller frees, and it joins the text of all descendants:
    // `<a>x<b>y</b></a>` gives the field "a" with "xy".
    xmlChar* content = xmlNodeGetContent(child);
    fields.emplace_back(reinterpret_cast<const char*>(child->name),
                        content != nullptr ? reinterpret_cast<const char*>(content) : "");
    xmlFree(content);
  }
  return fields;
}

// With repeated names the first one wins; a field that is present but empty gives "", not nothing.
std::optional<std::string> FieldValue(const Fields& fields, const std::string& name) {
  for (const auto& field : fields) {
    if (field.first == name) return field.second;
  }
  return std::nullopt;
}

std::vector<std::string> FieldNames(const Fields& fields) {
  std::vector<std::string> names;
  for (const auto& field : fields) names.push_back(field.first);
  return names;
}

SignInHost::SignInHost() : HostFixture(QLTSIGNIN_LIBRARY_PATH) {}

void SignInHost::SetUp() {
  HostFixture::SetUp();
  ASSERT_EQ(host().Initialize(), 1);
}

std::string SignInHost::OpenSession() {
  vorbhost::LibraryReply reply = host().Process("OpenSession", ZelArgs(OpenSessionArguments()));
  Fields fields = ResultOf(reply);
  EXPECT_EQ(FieldValue(fields, "status"), std::optional<std::string>("0"));
  std::optional<std::string> sessionID = FieldValue(fields, "sessionID");
  EXPECT_TRUE(sessionID.has_value());
  return sessionID.value_or("");
}

Fields SignInHost::ResultOf(const vorbhost::LibraryReply& reply) {
  std::string root;
  std::optional<Fields> fields = ChildFields(reply.text, &root);
  EXPECT_TRUE(fields.has_value()) << "not XML: " << reply.text;
  // When the text does not parse, `root` stays empty, so this check fails as well as the one
  // before it.
  EXPECT_EQ(root, "result");
  return fields.value_or(Fields());
}

std::vector<vorbhost::SentMessage> SignInHost::StatusMessages(const std::string& name) {
  return host().MessagesNamed(name);
}

Fields SignInHost::FieldsOf(const vorbhost::SentMessage& message) {
  std::string root;
  std::optional<Fields> fields = ChildFields(message.xmlData, &root);
  EXPECT_TRUE(fields.has_value()) << "not XML: " << message.xmlData;
  return fields.value_or(Fields());
}

std::string SignInHost::AllLogText() {
  std::string text;
  for (const vorbhost::LogLine& line : host().logLines()) {
    text += std::to_string(line.level) + " " + line.module + "|" + line.component + " " +
            line.message + "\n";
  }
  return text;
}

}  // namespace vorbtest

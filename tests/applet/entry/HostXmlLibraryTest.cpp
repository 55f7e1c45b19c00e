// A host that uses libxml2 itself shares the library's one process-wide
// external-entity loader. Loading the sign-in library, starting it and
// unloading it again must leave the host's own parses as they were. This
// test plays such a host, so it calls libxml2 directly.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <cstring>
#include <string>

#include "tests/support/HostFixture.h"

namespace {

// The host's own loader: every external entity reads as this text.
const char kHostEntityText[] = "from the host";

xmlParserInputPtr HostLoader(const char*, const char*, xmlParserCtxtPtr context) {
  return xmlNewStringInputStream(context, reinterpret_cast<const xmlChar*>(kHostEntityText));
}

// The host parses a document with an external entity, substituted; the text
// of its root, or "<no document>".
std::string HostParse() {
  const char document[] = "<!DOCTYPE r [<!ENTITY e SYSTEM \"urn:zorvan:host\">]><r>&e;</r>";
  xmlDocPtr doc = xmlReadMemory(document, static_cast<int>(std::strlen(document)), nullptr, nullptr,
                                XML_PARSE_NOENT | XML_PARSE_NONET);
  if (doc == nullptr) return "<no document>";
  xmlChar* content = xmlNodeGetContent(xmlDocGetRootElement(doc));
  std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  xmlFreeDoc(doc);
  return text;
}

class HostXmlLibrary : public vorbhost::HostFixture {
 protected:
  HostXmlLibrary() : HostFixture(QLTSIGNIN_LIBRARY_PATH) {}

  void SetUp() override {
    xmlInitParser();
    xmlSetExternalEntityLoader(HostLoader);
    HostFixture::SetUp();
  }
};

TEST_F(HostXmlLibrary, HostsOwnParsesKeepTheirEntityLoaderWhileTheLibraryRuns) {
  ASSERT_EQ(host().Initialize(), 1);
  EXPECT_EQ(HostParse(), kHostEntityText);
}

TEST_F(HostXmlLibrary, UnloadingTheLibraryGivesTheHostItsEntityLoaderBack) {
  ASSERT_EQ(host().Initialize(), 1);
  ASSERT_EQ(host().Finalize("bye"), 1);
  EXPECT_EQ(host().CheckReleases(), "");
  host().Unload();

  EXPECT_EQ(xmlGetExternalEntityLoader(), &HostLoader);
  EXPECT_EQ(HostParse(), kHostEntityText);
}

}  // namespace

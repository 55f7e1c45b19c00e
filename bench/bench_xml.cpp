// Reading a command payload through XMLParser against libxml2 used directly
// for the same work: parse a zelArgs document with five children (same parse
// options) and take the string value of each child by an XPath query.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/RateReporter.h"
#include "utils/xml/XMLParser.h"

namespace {

const std::string kPayload =
    "<zelArgs>"
    "<qltURL>https://qlt.example.com/api/v2/authorize?client=desktop</qltURL>"
    "<userGUID>6F9619FF-8B86-D011-B42D-00C04FC964FF</userGUID>"
    "<userName>ann.example@example.com</userName>"
    "<password>correct horse battery staple</password>"
    "<sessionID>2A3B4C5D-1111-2222-3333-444455556666</sessionID>"
    "</zelArgs>";

// Each query has to match an element of kPayload; one that matches nothing would leave its value
// empty and time a lookup without the string copy.
const char* const kQueries[] = {"//zelArgs/qltURL", "//zelArgs/userGUID", "//zelArgs/userName",
                                "//zelArgs/password", "//zelArgs/sessionID"};

// Builds a new parser in each iteration, so the time covers set-up, parsing, five lookups and
// tear-down.
void BM_XMLParserReadPayload(benchmark::State& state) {
  for (auto _ : state) {
    VORBUtils::XMLParser parser;
    parser.initWithXMLString(kPayload);
    for (const char* query : kQueries) {
      std::string value;
      parser.stringValueForXQuery(query, value);
      // Makes the compiler treat the string as used, so the lookup's result can't be discarded as
      // dead work.
      benchmark::DoNotOptimize(value);
    }
  }
  // One item is a whole payload, not a query: 1000 iterations count as 1000 items although they
  // run 5000 lookups.
  state.SetItemsProcessed(state.iterations());
}
// UseRealTime adds "/real_time" to the reported name, and main looks the rate up under that full
// name.
BENCHMARK(BM_XMLParserReadPayload)->UseRealTime();

void BM_Libxml2ReadPayload(benchmark::State& state) {
  const int options =
      XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOBLANKS | XML_PARSE_IGNORE_ENC;
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(kPayload.data(), static_cast<int>(kPayload.size()), nullptr,
                                  nullptr, options);
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    for (const char* query : kQueries) {
      xmlXPathObjectPtr result =
          xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(query), context);
      std::string value;
      // A path that matches nothing yields a null or empty node set, and value then stays empty.
      if (result != nullptr && result->nodesetval != nullptr && result->nodesetval->nodeNr > 0) {
        // The content is a newly allocated string that the caller owns, hence the copy into value
        // and the xmlFree.
        xmlChar* content = xmlNodeGetContent(result->nodesetval->nodeTab[0]);
        value = reinterpret_cast<const char*>(content);
        xmlFree(content);
      }
      benchmark::DoNotOptimize(value);
      xmlXPathFreeObject(result);
    }
    // The context refers to the document, so it goes first.
    xmlXPathFreeContext(context);
    xmlFreeDoc(doc);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Libxml2ReadPayload)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  xmlInitParser();
  RateReporter reporter;
  RunBenchmarks(argc, argv, 5, reporter);
  std::printf("\n");
  PrintRatio(reporter, {"XMLParser/libxml2 alone (payloads read per second)",
                        "BM_XMLParserReadPayload/real_time", "BM_Libxml2ReadPayload/real_time"});
  benchmark::Shutdown();
  return 0;
}

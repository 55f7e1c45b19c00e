#pragma once
// Helpers of the HTTP client's tests: scripted answers, a proxy variable set
// for one test, and the utility log lines captured for one test.

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedHTTPServer.h"
#include "tests/utils/UtilityLogCapture.h"
#include "utils/http/HTTPConnector.h"
#include "utils/logging/UtilityLog.h"

namespace httptest {

using Action = vorbtest::ScriptedHTTPServer::Action;
using Fields = std::vector<std::pair<std::string, std::string>>;

inline Action Reply(int status, const Fields& fields = {}, const std::string& body = "") {
  return Action::Reply(vorbtest::ScriptedHTTPServer::Response(status, fields, body));
}
// A 401 asking for Basic credentials, and a 407 asking for proxy ones.
inline Action Challenge401() {
  return Reply(401, {{"WWW-Authenticate", "Basic realm=\"QLT\""}}, "denied");
}
inline Action Challenge407() {
  return Reply(407, {{"Proxy-Authenticate", "Basic realm=\"proxy\""}}, "proxy says no");
}

// Sets one environment variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() { unsetenv(name_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
};

// Captures every utility log line (through the C hook) for the life of the object.
class ScopedLogCapture : public vorbtest::UtilityLogCapture {
 public:
  // The formatted messages of the lines at `level`.
  std::vector<std::string> messages(int level) const {
    std::vector<std::string> found;
    for (const auto& line : vorbtest::CapturedLines())
      if (line.level == level) found.push_back(line.message);
    return found;
  }
  bool has(int level, const std::string& message) const {
    for (const std::string& m : messages(level))
      if (m == message) return true;
    return false;
  }
  // True when some line's message contains `part`.
  bool mentions(const std::string& part) const {
    return !vorbtest::CapturedLinesContaining(part).empty();
  }
};

struct Outcome {
  VORBUtils::HTTPConnectorResponse result;
  std::map<std::string, std::string> headers;
  std::string body;
};

inline Outcome Send(VORBUtils::HTTPConnector& connector, const VORBUtils::HTTPRequest& request,
                    bool withHeaderMap = true) {
  Outcome outcome;
  outcome.result =
      connector.sendHTTPRequest(request, withHeaderMap ? &outcome.headers : nullptr, outcome.body);
  return outcome;
}

}  // namespace httptest

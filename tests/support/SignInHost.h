#pragma once
// Helpers for tests that drive the sign-in library end to end through the
// test host: argument documents of the commands, the fields of the result
// documents the library answers and sends, and a fixture that loads the
// library, initialises it and opens sessions.
//
// One test at a time, on the test's thread (the library may call the host
// from other threads that the test starts itself).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/HostFixture.h"

namespace vorbtest {

using Field = std::pair<std::string, std::string>;
using Fields = std::vector<Field>;

// "<zelArgs><name>value</name>...</zelArgs>", values escaped for XML.
std::string ZelArgs(const Fields& fields);
// The five arguments of an "OpenSession" for the server session.
Fields OpenSessionArguments();

// The children of the root element of `xml`, in order, with their text; the
// root's name goes to `rootName` when given. Nothing when `xml` does not parse.
std::optional<Fields> ChildFields(const std::string& xml, std::string* rootName = nullptr);
// The text of the first child named `name`, or nothing.
std::optional<std::string> FieldValue(const Fields& fields, const std::string& name);
// The names of `fields`, in order.
std::vector<std::string> FieldNames(const Fields& fields);

class SignInHost : public vorbhost::HostFixture {
 protected:
  SignInHost();

  // Loads (HostFixture) and initialises the library.
  void SetUp() override;

  // Opens a server session; its ID, or "" (after a test failure).
  std::string OpenSession();
  // The fields of a reply that must be a `result` document.
  Fields ResultOf(const vorbhost::LibraryReply& reply);
  // The messages of that name the library sent to the test caller, and the
  // fields of their `result` payloads.
  std::vector<vorbhost::SentMessage> StatusMessages(const std::string& name);
  Fields FieldsOf(const vorbhost::SentMessage& message);
  // Every log line the host received, formatted, one per line.
  std::string AllLogText();
};

}  // namespace vorbtest

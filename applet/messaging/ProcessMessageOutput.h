#pragma once
// ProcessMessageOutput: a message handler's reply, and the release function
// that gives an allocated reply back.
//
// A reply is either a text of static lifetime (kept by pointer, never copied
// or freed) or a string held by value. GetOutput turns it into the
// NUL-terminated text handed to the host. Plain value type.

#include <string>

#include "qltsignin/HostInterface.h"

// Frees a reply text that GetOutput allocated; a null text is ignored. True in
// every case. Of the boundary type ReleaseFnPtr.
extern "C" bool ReleaseOutputText(const char* text);

class ProcessMessageOutput {
 public:
  ProcessMessageOutput() = default;
  // Keeps the pointer itself; the text must outlive every use of the output.
  explicit ProcessMessageOutput(const char* staticText) : staticText(staticText) {}
  explicit ProcessMessageOutput(const std::string& text) : outputStr(text) {}

  // The reply for the host. *release becomes null, or ReleaseOutputText when
  // the text returned is a copy that the receiver must give back. A null
  // release slot is accepted (the copy is then not made: "" is returned for a
  // string reply, since nobody could free it).
  const char* GetOutput(ReleaseFnPtr* release) const;

  bool HasOutputData() const;
  std::string GetOutputStr() const;

  std::string outputStr;
  const char* staticText = nullptr;
};

#pragma once
// A script or program run as a child, with its standard error joined to its
// standard output, as a person at a terminal sees it: every line it printed
// and its exit status. For the tests of what scripts/ and the host program
// print when something fails.
//
// One call runs one child to its end; any thread may call it.

#include <chrono>
#include <string>
#include <vector>

namespace vorbtest {

struct ScriptRun {
  std::vector<std::string> lines;
  int status = -1;  // as Subprocess::Wait gives it; -1 when it outlived the deadline

  // Every line, each ended by "\n" (for failure messages).
  std::string Text() const;
  // Whether some line holds `part`.
  bool Has(const std::string& part) const;
};

// Runs `argv` (its first element an absolute path) in this process's
// environment changed by `environment`, the arguments of env(1) ("-u NAME"
// first, then "NAME=value"), writes `input` to its standard
// input line by line, closes it and reads the output to its end. A line that
// takes longer than `deadline` to come ends the run (the child is killed).
ScriptRun RunScript(const std::vector<std::string>& environment,
                    const std::vector<std::string>& argv,
                    const std::vector<std::string>& input = {},
                    std::chrono::seconds deadline = std::chrono::seconds(30));

}  // namespace vorbtest

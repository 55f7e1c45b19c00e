/*
 * Builds one command line of env, a bash wrapper and the caller's program, runs it as a Subprocess
 * and gathers its output lines and exit status.
 */
#include "tests/support/ScriptRun.h"

#include "tests/support/Subprocess.h"

namespace vorbtest {

std::string ScriptRun::Text() const {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

bool ScriptRun::Has(const std::string& part) const {
  for (const std::string& line : lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

ScriptRun RunScript(const std::vector<std::string>& environment,
                    const std::vector<std::string>& argv, const std::vector<std::string>& input,
                    std::chrono::seconds deadline) {
  std::vector<std::string> command = {"/usr/bin/env"};
  command.insert(command.end(), environment.begin(), environment.end());
  // bash takes "run" as $0 and `argv` as "$@", so no argument is parsed again as shell text; exec
  // replaces bash, so the status is the program's own.
  command.insert(command.end(), {"/bin/bash", "-c", "exec \"$@\" 2>&1", "run"});
  command.insert(command.end(), argv.begin(), argv.end());
  Subprocess child(command);
  ScriptRun run;
  if (!child.started()) return run;
  for (const std::string& line : input) child.Send(line);
  child.CloseInput();
  while (auto line = child.ReadLine(deadline)) run.lines.push_back(*line);
  run.status = child.Wait(deadline);
  return run;
}

}  // namespace vorbtest

#pragma once
// A console reporter that also keeps the rate (items_per_second) of every
// benchmark, so that a benchmark program can print ratios to its baseline:
// the median of its repetitions when there are several, else its one run.
// Used by one thread, the one running the benchmarks.
//
// ArgumentsWithRepetitions gives the program's arguments, or, when it was
// given none, five repetitions in random order reported as aggregates (the
// machine may be busy with other work meanwhile).

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto rate = run.counters.find("items_per_second");
      if (rate == run.counters.end()) continue;
      std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians[name] = rate->second.value;
      } else if (run.run_type == Run::RT_Iteration) {
        single[name] = rate->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double rate(const std::string& name) const {
    for (const auto* rates : {&medians, &single}) {
      auto found = rates->find(name);
      if (found != rates->end()) return found->second;
    }
    return 0.0;
  }

 private:
  std::map<std::string, double> medians;
  std::map<std::string, double> single;
};

inline std::vector<char*> ArgumentsWithRepetitions(int argc, char** argv) {
  static char repetitions[] = "--benchmark_repetitions=5";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  std::vector<char*> arguments(argv, argv + argc);
  if (argc == 1) arguments.insert(arguments.end(), {repetitions, interleave, aggregates});
  return arguments;
}

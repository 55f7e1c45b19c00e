#pragma once
// A console reporter that also keeps the rate (items_per_second) of every
// benchmark for the ratios a benchmark program prints: the median of its
// repetitions when there are several, else its one run.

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

// The program's arguments; when it was given none, `repetitions`
// repetitions in random order, reported as aggregates, since the machine may
// be busy with other work meanwhile.
inline std::vector<char*> ArgumentsWithRepetitions(int argc, char** argv, int repetitions) {
  static std::string count;
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  count = "--benchmark_repetitions=" + std::to_string(repetitions);
  std::vector<char*> arguments(argv, argv + argc);
  if (argc == 1) arguments.insert(arguments.end(), {&count[0], interleave, aggregates});
  return arguments;
}

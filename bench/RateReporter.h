#pragma once
// What every benchmark program's main shares: a console reporter that also
// keeps the rate (items_per_second) of every benchmark for the ratios the
// program prints (the median of its repetitions when there are several, else
// its one run), the run of the registered benchmarks, and the printed ratio
// of a benchmark to its baseline.

#include <benchmark/benchmark.h>

#include <cstdio>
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

// Runs the benchmarks registered so far with the program's arguments (see
// ArgumentsWithRepetitions) followed by `extra` ones, reporting to
// `reporter`. The caller calls benchmark::Shutdown once it has printed.
inline void RunBenchmarks(int argc, char** argv, int repetitions, RateReporter& reporter,
                          const std::vector<std::string>& extra = {}) {
  static std::vector<std::string> kept;
  kept = extra;
  std::vector<char*> arguments = ArgumentsWithRepetitions(argc, argv, repetitions);
  for (std::string& argument : kept) arguments.push_back(&argument[0]);
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  benchmark::RunSpecifiedBenchmarks(&reporter);
}

// One printed comparison of a benchmark with its baseline, both by their
// run names ("BM_Name/real_time").
struct Ratio {
  std::string what;  // "HTTPConnector/libcurl (requests per second)"
  std::string ours;
  std::string baseline;
};

// Prints "ratio <what>: R.RRx (N and M per second)" when both ran.
inline void PrintRatio(const RateReporter& reporter, const Ratio& ratio) {
  const double ours = reporter.rate(ratio.ours);
  const double baseline = reporter.rate(ratio.baseline);
  if (ours <= 0 || baseline <= 0) return;
  std::printf("ratio %s: %.2fx (%.0f and %.0f per second)\n", ratio.what.c_str(), ours / baseline,
              ours, baseline);
}

#pragma once
// The console reporter of the ratio benchmarks: keeps every repetition's
// real time per iteration (and rate counters) of each benchmark, so main()
// prints each ratio as the median over the repetitions. Run with
// --benchmark_repetitions=N (the programs default to 5).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0) continue;
      const std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
      times_[name].push_back(r.GetAdjustedRealTime());
      for (const auto& [counter, value] : r.counters) counters_[name + ":" + counter].push_back(value.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The median time per iteration of a benchmark ("BM_X" or "BM_X/64"), 0 if it didn't run.
  double Time(const std::string& name) const { return Median(times_, name); }
  double Counter(const std::string& name, const std::string& counter) const {
    return Median(counters_, name + ":" + counter);
  }

  // Prints "what: ratio R (goal ...)" with R = median(a) / median(b).
  void PrintRatio(const char* what, const std::string& a, const std::string& b, const char* goal) const {
    const double x = Time(a);
    const double y = Time(b);
    if (x <= 0 || y <= 0) return;
    std::printf("%-58s %.2f  (goal %s; median of %zu runs)\n", what, x / y, goal, Runs(a));
  }

  size_t Runs(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0 : it->second.size();
  }

  // Adds --benchmark_repetitions=5 unless the command line sets repetitions.
  static std::vector<char*> WithRepetitions(int argc, char** argv) {
    static char flag[] = "--benchmark_repetitions=5";
    std::vector<char*> args(argv, argv + argc);
    bool given = false;
    for (int i = 1; i < argc; ++i)
      if (std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0) given = true;
    if (!given) args.push_back(flag);
    return args;
  }

 private:
  static double Median(const std::map<std::string, std::vector<double>>& m, const std::string& key) {
    auto it = m.find(key);
    if (it == m.end() || it->second.empty()) return 0;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, std::vector<double>> counters_;
};

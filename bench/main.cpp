// The benchmark run: every benchmark with its floor in one process, then one
// line per target, "ratio <name> <measured> target <limit>", and a non-zero
// exit status when a target is missed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "logread_logs.h"
#include "target_line.h"

namespace bench {
namespace {

struct RatioTarget {
  std::string name;
  std::string product;
  std::string floor;
  double limit;
};

struct Figure {
  std::string benchmark;  // the benchmark that measures it
  double limit;
  bool measured = false;
  double value = 0;
};

std::map<std::string, double>& Infos() {
  static std::map<std::string, double> infos;
  return infos;
}

std::vector<RatioTarget>& RatioTargets() {
  static std::vector<RatioTarget> targets;
  return targets;
}

std::map<std::string, Figure>& Figures() {
  static std::map<std::string, Figure> figures;
  return figures;
}

// Keeps the fastest repetition of each benchmark (the "min" statistic every
// benchmark here computes) while the console shows the run as usual.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  // The benchmark's name with its arguments: "BM_FileLookupAt/4096".
  static std::string NameOf(const Run& run) {
    const std::string& args = run.run_name.args;
    return run.run_name.function_name + (args.empty() ? "" : "/" + args);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
        fastest_[NameOf(run)] = Seconds(run);
      } else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
        const std::string name = NameOf(run);
        const double time = Seconds(run);
        if (!fastest_.count(name) || time < fastest_[name]) fastest_[name] = time;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Seconds per iteration, whatever unit the benchmark reports in.
  static double Seconds(const Run& run) {
    return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }
  const std::map<std::string, double>& Fastest() const { return fastest_; }

 private:
  std::map<std::string, double> fastest_;
};

// Prints the target lines; the number of targets missed or not measured.
int ReportTargets(const std::map<std::string, double>& fastest) {
  int missed = 0;
  std::printf("\n");
  for (const auto& [name, value] : Infos()) std::printf("info %s %.2f\n", name.c_str(), value);
  for (const RatioTarget& target : RatioTargets()) {
    const auto product = fastest.find(target.product);
    const auto floor = fastest.find(target.floor);
    if (product == fastest.end() && floor == fastest.end()) continue;  // filtered out
    if (product == fastest.end() || floor == fastest.end() || floor->second <= 0) {
      std::printf("ratio %s not-measured target %.2f\n", target.name.c_str(), target.limit);
      ++missed;
      continue;
    }
    missed += PrintTargetLine(target.name.c_str(), product->second / floor->second, target.limit);
  }
  for (const auto& [name, figure] : Figures()) {
    if (!fastest.count(figure.benchmark)) continue;  // filtered out
    if (!figure.measured) {
      std::printf("ratio %s not-measured target %.2f\n", name.c_str(), figure.limit);
      ++missed;
      continue;
    }
    missed += PrintTargetLine(name.c_str(), figure.value, figure.limit);
  }
  return missed;
}

}  // namespace

void AddRatioTarget(const std::string& name, const std::string& product, const std::string& floor,
                    double limit) {
  RatioTargets().push_back(RatioTarget{name, product, floor, limit});
}

void SetInfo(const std::string& name, double measured) {
  Infos()[name] = measured;
}

void AddFigureTarget(const std::string& name, const std::string& benchmark, double limit) {
  Figures()[name] = Figure{benchmark, limit};
}

void SetFigure(const std::string& name, double measured) {
  Figure& figure = Figures().at(name);
  figure.measured = true;
  figure.value = measured;
}

}  // namespace bench

int main(int argc, char** argv) {
  // Our own flags, taken out before the library sees the rest.
  constexpr char kSoakFlag[] = "--soak_passes=";
  constexpr char kLogFlag[] = "--log_mb=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kSoakFlag, sizeof kSoakFlag - 1) == 0) {
      bench::SetSoakPasses(std::atol(argv[i] + sizeof kSoakFlag - 1));
    } else if (std::strncmp(argv[i], kLogFlag, sizeof kLogFlag - 1) == 0) {
      bench::SetBigLogMegabytes(std::atol(argv[i] + sizeof kLogFlag - 1));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const int missed = bench::ReportTargets(reporter.Fastest());
  benchmark::Shutdown();
  return missed == 0 ? 0 : 1;
}

// The host with many controls: placing a control costs the same whether
// few or thousands are placed already.
#include <chrono>
#include <string>

#include "bench_support.h"

namespace bench {
namespace {

// Some twenty host strings a control: 6,000 of them stay inside the host's
// 131,072 with space for the other benchmarks' control.
constexpr int kControls = 6000;
constexpr int kBatch = 500;
constexpr int kRounds = 3;

double Seconds(std::chrono::steady_clock::duration elapsed) {
  return std::chrono::duration<double>(elapsed).count();
}

// The time to place the last batch of kControls over the time to place the
// first, each the fastest of kRounds rounds that place all and remove all.
void BM_AddControlGrowth(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double first = 0;
  double last = 0;
  for (auto _ : state) {
    dizez::Form& form = BenchControl::Get().Form().Task().CreateForm("Many");
    for (int round = 0; round < kRounds; ++round) {
      Clock::time_point start = Clock::now();
      for (int i = 1; i <= kControls; ++i) {
        form.AddControl("DIzez");
        if (i == kBatch) {
          const double took = Seconds(Clock::now() - start);
          first = round == 0 ? took : std::min(first, took);
        }
        if (i == kControls - kBatch) start = Clock::now();
      }
      const double took = Seconds(Clock::now() - start);
      last = round == 0 ? took : std::min(last, took);
      for (int i = 1; i <= kControls; ++i) form.RemoveControl("DIzez" + std::to_string(i));
    }
  }
  const double ratio = last / first;
  state.counters["first_batch_ms"] = first * 1e3;
  state.counters["last_batch_ms"] = last * 1e3;
  state.counters["ratio"] = ratio;
  SetFigure("add_control_growth_6000_vs_500", ratio);
}

BENCHMARK(BM_AddControlGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

const Targets kTargets([] {
  // Placing in a form walked by name would make the last batch some 20
  // times the first.
  AddFigureTarget("add_control_growth_6000_vs_500", "BM_AddControlGrowth", 1.5);
});

}  // namespace
}  // namespace bench

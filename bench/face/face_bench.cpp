// The window face against the least GTK 3 program (face_floor), under a
// private X server: the time from starting a process to its first box's
// window being mapped, and the resident memory the face adds to a process
// (from before its module is loaded to the mapped box) over the floor
// program's whole resident memory then, each the median over alternating
// pairs of fresh processes; then a box answered a hundred times in one
// process, whose resident size and live windows must not grow. Ends with
// one "ratio" line a target, as dizez_bench does, and exits 1 when one is
// missed. The two processes' whole resident sizes are compared for
// information.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../target_line.h"
#include "private_display.h"
#include "win/desktop.h"
#include "win/window_face.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPairs = 11;  // odd, for a plain median
constexpr int kWarmUpBoxes = 20;
constexpr int kBoxes = 100;
constexpr double kFirstWindowTarget = 1.3;
constexpr double kAddedMemoryTarget = 1.2;
constexpr double kGrowthTargetKb = 256;
constexpr win::UINT kStyle = win::MB_YESNOCANCEL | win::MB_ICONQUESTION;
constexpr char kText[] = "Order record 55812 is locked by another user.";

long ResidentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

long long NowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// The mapped box, as the floor prints it, and the memory the face added.
int AnswerFirst(void* context, const char*) {
  const long resident = ResidentKilobytes();
  std::printf("%lld %ld %ld\n", NowNanoseconds(), resident,
              resident - *static_cast<long*>(context));
  std::fflush(stdout);
  return win::IDYES;
}

int AnswerYes(void*, const char*) {
  return win::IDYES;
}

std::shared_ptr<win::ui::WindowFace> Started() {
  std::string why;
  std::shared_ptr<win::ui::WindowFace> face = win::ui::StartWindowFace(&why);
  if (!face) {
    std::fprintf(stderr, "face_bench: the window face cannot start: %s\n", why.c_str());
    std::exit(1);
  }
  win::ui::SetFace(face);
  return face;
}

// A fresh process's first box: "mapped_ns resident_kb added_kb".
int FirstBoxChild() {
  long before = ResidentKilobytes();
  std::shared_ptr<win::ui::WindowFace> face = Started();
  face->SetShownHook(AnswerFirst, &before);
  return win::MessageBox(0, kText, "Orders", kStyle) == win::IDYES ? 0 : 1;
}

// A hundred boxes after a warm-up: "growth_kb windows_before windows_after".
int HundredBoxesChild() {
  std::shared_ptr<win::ui::WindowFace> face = Started();
  face->SetShownHook(AnswerYes, nullptr);
  for (int i = 0; i < kWarmUpBoxes; ++i) win::MessageBox(0, kText, "Orders", kStyle);
  const long before = ResidentKilobytes();
  const int windowsBefore = face->LiveWindows();
  for (int i = 0; i < kBoxes; ++i) {
    if (win::MessageBox(0, kText, "Orders", kStyle) != win::IDYES) return 1;
  }
  std::printf("%ld %d %d\n", ResidentKilobytes() - before, windowsBefore, face->LiveWindows());
  return 0;
}

// Runs argv; its standard output, "" when it failed.
std::string Output(const std::vector<std::string>& args) {
  int status = 0;
  const std::string out = private_display::Output(args, &status);
  return status == 0 ? out : "";
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

struct Figures {
  double ms = -1;     // from the spawn to the mapped box
  double kb = -1;     // resident then
  double added = -1;  // the face's: added since before the module was loaded
};
// Runs a fresh process that shows one box and prints when it was mapped.
Figures FirstBox(const std::vector<std::string>& argv) {
  const long long start = NowNanoseconds();
  std::istringstream in(Output(argv));
  long long mapped = 0;
  Figures figures;
  if (!(in >> mapped >> figures.kb) || mapped <= start) return Figures{};
  in >> figures.added;
  figures.ms = static_cast<double>(mapped - start) / 1e6;
  return figures;
}

int Report(const char* name, bool measured, double value, double target) {
  if (!measured) {
    std::printf("ratio %s not-measured target %.2f\n", name, target);
    return 1;
  }
  return bench::PrintTargetLine(name, value, target);
}

int Drive(const std::string& self, const std::string& floor) {
  private_display::Server server = private_display::Start();
  if (server.pid == 0) {
    std::fprintf(stderr, "face_bench: %s\n", server.why.c_str());
    return 1;
  }
  ::setenv("DISPLAY", server.display.c_str(), 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  ::unsetenv("WAYLAND_DISPLAY");
  std::vector<double> timeRatios, memoryRatios, faceMs, floorMs, faceKb, floorKb, addedKb;
  std::vector<double> processRatios;
  for (int pair = 0; pair < kPairs; ++pair) {
    Figures face, bare;
    // Each goes first in every other pair.
    if (pair % 2 == 0) {
      face = FirstBox({self, "--first-box"});
      bare = FirstBox({floor});
    } else {
      bare = FirstBox({floor});
      face = FirstBox({self, "--first-box"});
    }
    if (face.ms <= 0 || face.added < 0 || bare.ms <= 0 || bare.kb <= 0) continue;
    timeRatios.push_back(face.ms / bare.ms);
    memoryRatios.push_back(face.added / bare.kb);
    processRatios.push_back(face.kb / bare.kb);
    faceMs.push_back(face.ms);
    floorMs.push_back(bare.ms);
    faceKb.push_back(face.kb);
    floorKb.push_back(bare.kb);
    addedKb.push_back(face.added);
  }
  std::istringstream hundred(Output({self, "--hundred-boxes"}));
  long growthKb = 0;
  int windowsBefore = 0, windowsAfter = 0;
  const bool grown = static_cast<bool>(hundred >> growthKb >> windowsBefore >> windowsAfter);
  private_display::Stop(server);

  const bool measured = timeRatios.size() > kPairs / 2;
  std::printf(
      "face first window: %.1f ms (floor %.1f ms); resident added by the face %.0f KB,"
      " the face's process %.0f KB, the floor's %.0f KB; medians of %zu pairs\n",
      Median(faceMs), Median(floorMs), Median(addedKb), Median(faceKb), Median(floorKb),
      faceMs.size());
  if (grown) {
    std::printf("face hundred boxes: %ld KB grown, %d windows before, %d after\n", growthKb,
                windowsBefore, windowsAfter);
  }
  std::printf("\n");
  int missed = 0;
  missed += Report("face_first_window_vs_gtk", measured, Median(timeRatios), kFirstWindowTarget);
  std::printf("info face_process_resident_vs_gtk %.2f\n", Median(processRatios));
  missed +=
      Report("face_added_resident_vs_gtk", measured, Median(memoryRatios), kAddedMemoryTarget);
  missed +=
      Report("face_100_boxes_rss_growth_kb", grown, static_cast<double>(growthKb), kGrowthTargetKb);
  missed += Report("face_100_boxes_window_growth", grown, windowsAfter - windowsBefore, 0);
  return missed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--first-box") == 0) return FirstBoxChild();
  if (argc == 2 && std::strcmp(argv[1], "--hundred-boxes") == 0) return HundredBoxesChild();
  if (argc != 1) {
    std::fprintf(stderr, "usage: dizez_face_bench\n");
    return 2;
  }
  return Drive(DIZEZ_FACE_BENCH_SELF, DIZEZ_FACE_FLOOR);
}

// The host at its limits: a string that cannot be made fails the call that
// needed it with an Error instead of leaving an empty text behind, and a
// form of ten thousand controls keeps its names and default numbers right.
#include <functional>
#include <string>
#include <vector>

#include "vbhost/gauge.h"
#include "vbhost/testing.h"

namespace gauge {
namespace {

using dizez::Error;
using dizez::ErrorKind;

constexpr char kLimitReason[] =
    "a host string could not be made: all 131072 host strings are in use (the host's limit)";

// Holds every free host string until it goes.
class FullStringTable {
 public:
  FullStringTable() {
    while (const HSZ string = VBCreateHsz(1, "filler")) held_.push_back(string);
  }
  ~FullStringTable() { Release(); }
  void Release() {
    for (const HSZ string : held_) VBDestroyHsz(string);
    held_.clear();
  }
  FullStringTable(const FullStringTable&) = delete;
  FullStringTable& operator=(const FullStringTable&) = delete;

 private:
  std::vector<HSZ> held_;
};

class HostLimits : public HostTest {};

struct RefusedCall {
  const char* what;
  std::function<void(dizez::Form&, dizez::Control&)> call;
  std::string message;
};

TEST_F(HostLimits, CallThatCannotMakeAStringFailsWithTheLimitAndLeavesNoEmptyText) {
  const RefusedCall cases[] = {
      {"a text set where none was held",
       [](dizez::Form&, dizez::Control& c) { c.Set("Secret", std::string("code")); },
       std::string("Gauge1.Secret: ") + kLimitReason},
      {"the same through the saved-form path",
       [](dizez::Form& f, dizez::Control& c) {
         f.SetSavedProperty(c, "Secret", std::string("code"));
       },
       std::string("Gauge1.Secret: ") + kLimitReason},
      {"a raw message",
       [](dizez::Form&, dizez::Control& c) {
         c.SendMessage(VBM_SETPROPERTY, kSecret, reinterpret_cast<intptr_t>("code"));
       },
       kLimitReason},
      {"placing a control", [](dizez::Form& f, dizez::Control&) { f.AddControl("Gauge"); },
       std::string("Form1: Gauge2 cannot be placed: ") + kLimitReason},
  };
  for (const RefusedCall& refused : cases) {
    SCOPED_TRACE(refused.what);
    Remake(dizez::Mode::Run);
    dizez::Control& placed = form().AddControl("Gauge");
    const size_t live = dizez::diag::LiveStrings();
    {
      FullStringTable full;
      try {
        refused.call(form(), placed);
        ADD_FAILURE() << "the call succeeded at the limit";
      } catch (const Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::LimitReached);
        EXPECT_EQ(error.what(), refused.message);
      }
      EXPECT_EQ(form().Controls().size(), 1u) << "a control refused is not placed";
      EXPECT_EQ(form().Find("Gauge2"), nullptr);
      // A text replaced at the limit is kept: its old handle makes space.
      placed.Set("Label", std::string("replaced"));
      EXPECT_EQ(std::get<std::string>(placed.Get("Label")), "replaced");
    }
    EXPECT_EQ(dizez::diag::LiveStrings(), live) << "nothing refused stayed behind";
    // With space again, the same call goes through.
    placed.Set("Secret", std::string("code"));
    EXPECT_EQ(form().AddControl("Gauge").Name(), "Gauge2");
  }
  faultsAtStart = dizez::diag::Faults();  // each refusal is also counted as a fault
}

TEST_F(HostLimits, TenThousandControlsKeepTheirNamesAndTheLowestFreeNumber) {
  constexpr int kControls = 10000;
  DropHost();
  dizez::Host task(dizez::HostOptions{});  // records stay put: no move per string
  task.Use(Library());
  dizez::Form& many = task.CreateForm("Many");
  for (int i = 1; i <= kControls; ++i) {
    ASSERT_EQ(many.AddControl("Gauge").Name(), "Gauge" + std::to_string(i));
  }
  many.AddControl("Gauge", "Needle");
  ASSERT_EQ(many.Controls().size(), size_t{kControls} + 1);
  EXPECT_EQ(many.Find("gauge7777")->Name(), "Gauge7777");

  // Numbers freed by removal and by renaming come back lowest first.
  many.RemoveControl("Gauge9000");
  many.RemoveControl("GAUGE42");
  many.Find("Gauge5000")->Set("Name", std::string("Dial"));
  EXPECT_EQ(many.Find("Gauge5000"), nullptr);
  EXPECT_EQ(many.Find("dial")->Name(), "Dial");
  EXPECT_EQ(many.AddControl("Gauge").Name(), "Gauge42");
  EXPECT_EQ(many.AddControl("Gauge").Name(), "Gauge5000");
  EXPECT_EQ(many.AddControl("Gauge").Name(), "Gauge9000");
  EXPECT_EQ(many.AddControl("Gauge").Name(), "Gauge10001");

  // A name taken by hand is skipped; one given up by hand is free again.
  many.AddControl("Gauge", "Gauge10002");
  EXPECT_EQ(many.AddControl("Gauge").Name(), "Gauge10003");
  many.Find("Gauge10002")->Set("Name", std::string("gauge10002"));  // only its case
  EXPECT_EQ(many.AddControl("Gauge").Name(), "Gauge10004");
  EXPECT_THROW(many.Find("Dial")->Set("Name", std::string("GAUGE1")), Error) << "in use";
  EXPECT_EQ(many.Find("gauge1")->Name(), "Gauge1");
}

}  // namespace
}  // namespace gauge

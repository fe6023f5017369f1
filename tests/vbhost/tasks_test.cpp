// Host tasks: library initialisation and its refusal, registered models,
// termination per task, several tasks sharing one library, and the mode and
// application instance answered for the task whose control is running.
#include <climits>
#include <cstdlib>

#include "vbhost/gauge.h"
#include "vbhost/testing.h"

namespace gauge {
namespace {

using dizez::Error;
using dizez::ErrorKind;
using dizez::Mode;

// Runs the call and hands back the kind of the Error it throws, so a test can compare it in one
// expression. A call that returns normally records a failure first; the HostFault returned after
// that only gives the function a value, so even a test expecting HostFault would fail. Exceptions
// of other types pass through.
template <class F>
ErrorKind KindOf(F&& call) {
  try {
    call();
  } catch (const Error& error) {
    return error.kind();
  }
  ADD_FAILURE() << "no error";
  return ErrorKind::HostFault;
}

std::string FileNameOf(HINSTANCE instance) {
  char path[PATH_MAX];
  // The length decides how much of the buffer is used, so path is never read when nothing was
  // written. A result of 0 or less gives an empty string, and the check keeps a negative int from
  // becoming a huge size_t.
  const int length = win::GetModuleFileName(instance, path, sizeof path);
  return std::string(path, length > 0 ? static_cast<size_t>(length) : 0);
}

class HostTasks : public HostTest {};

TEST_F(HostTasks, UseHandsTheLibraryTheVersionAndTheRuntimeFlag) {
  struct Case {
    Mode mode;
    uint16_t version;
    int runtime;
  };
  for (const Case& c : {Case{Mode::Run, 0x0300, 1}, Case{Mode::Design, 0x0200, 0}}) {
    // Seen() keeps its counts from one pass to the next, so each pass compares against the count
    // it started with.
    const int inits = Seen().inits;
    dizez::HostOptions options;
    options.mode = c.mode;
    options.version = c.version;
    dizez::Host task(options);
    task.Use(Library());
    task.Use(Library());  // a second use of the same library is no new start
    EXPECT_EQ(Seen().inits, inits + 1);
    EXPECT_EQ(Seen().lastVersion, c.version);
    EXPECT_EQ(Seen().lastRuntime, c.runtime);
  }
}

TEST_F(HostTasks, RefusedTaskHasNoModelAndIsNotTerminated) {
  Seen().refuse = true;
  const int terms = Seen().terms;
  {
    dizez::Host task(dizez::HostOptions{});
    // Written out instead of using KindOf because the message is checked as well as the kind.
    try {
      task.Use(Library());
      FAIL() << "the refusal was not reported";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::Refused);
      EXPECT_NE(std::string(error.what()).find("GAUGE100"), std::string::npos) << error.what();
    }
    dizez::Form& other = task.CreateForm("Other");
    // The refused task can still make forms, but the library's class was not left registered with
    // it.
    EXPECT_EQ(KindOf([&] { other.AddControl("Gauge"); }), ErrorKind::UnknownClass);
  }
  // The inner block has ended and the task's destructor has run, so a termination wrongly sent for
  // the refused task would show here.
  EXPECT_EQ(Seen().terms, terms);
}

TEST_F(HostTasks, ModelTheHostCannotReadIsRefused) {
  Seen().brokenModel = true;
  dizez::Host task(dizez::HostOptions{});
  EXPECT_EQ(KindOf([&] { task.Use(Library()); }), ErrorKind::Refused);
  EXPECT_EQ(dizez::diag::Faults(), faultsAtStart + 1);
  EXPECT_NE(dizez::diag::LastFault().find("unknown data type 9"), std::string::npos)
      << dizez::diag::LastFault();
  // Moves the baseline past the one fault provoked here on purpose, so a later comparison with
  // faultsAtStart does not count it. It has to come after the check for exactly one new fault.
  faultsAtStart = dizez::diag::Faults();
}

TEST_F(HostTasks, UnknownClassIsAnError) {
  EXPECT_EQ(KindOf([&] { form().AddControl("Meter"); }), ErrorKind::UnknownClass);
  // The failed call leaves no half-made control on the form.
  EXPECT_TRUE(form().Controls().empty());
}

TEST_F(HostTasks, EveryTaskTerminatesOnceAndTheOthersGoOn) {
  const int terms = Seen().terms;
  auto first = MakeHost(Mode::Run);
  auto second = MakeHost(Mode::Design);
  first->CreateForm("A").AddControl("Gauge");
  // Ends the first task while its form and control still exist. Only its own termination may be
  // counted; the second task is still running.
  first.reset();
  EXPECT_EQ(Seen().terms, terms + 1);
  // Made after the first task has gone, so this shows that the library still serves new controls,
  // not just ones made earlier.
  dizez::Control& still = second->CreateForm("B").AddControl("Gauge");
  still.Set("Count", int64_t{3});
  EXPECT_EQ(std::get<int64_t>(still.Get("Count")), 3);
  second.reset();
  EXPECT_EQ(Seen().terms, terms + 2);
  EXPECT_EQ(Seen().libMains, 1) << "the library starts once per process";
}

TEST_F(HostTasks, ModeFollowsTheTaskWhoseControlRunsNestedCallsIncluded) {
  auto design = MakeHost(Mode::Design);
  dizez::Control& designed = design->CreateForm("D").AddControl("Gauge");
  dizez::Control& running = form().AddControl("Gauge");
  EXPECT_EQ(+HostTest::Record(designed).Mode, MODE_DESIGN);
  EXPECT_EQ(+HostTest::Record(running).Mode, MODE_RUN);

  std::vector<USHORT> modes;
  // Setting Trigger on the other control from inside this handler runs that control's handler
  // before Set returns. The recorded order is therefore design before the nested call, run inside
  // it, and design again once it has returned.
  designed.OnEvent("Changed", [&](dizez::Control&, dizez::EventArgs&) {
    modes.push_back(VBGetMode());
    running.Set("Trigger", int64_t{1});
    modes.push_back(VBGetMode());
  });
  running.OnEvent("Changed",
                  [&](dizez::Control&, dizez::EventArgs&) { modes.push_back(VBGetMode()); });
  designed.Set("Trigger", int64_t{1});
  EXPECT_EQ(modes, (std::vector<USHORT>{MODE_DESIGN, MODE_RUN, MODE_DESIGN}));

  // Once every call has returned, no control's task answers: the task made
  // last does, whichever ran last.
  running.Set("Trigger", int64_t{1});
  EXPECT_EQ(VBGetMode(), MODE_DESIGN);
}

TEST_F(HostTasks, ApplicationInstanceFollowsTheRunningTask) {
  auto first = MakeHost(Mode::Run, "/opt/first/app");
  auto second = MakeHost(Mode::Run, "/opt/second/app");  // the same base name
  // Both paths end in "app", so an instance looked up by base name alone would be shared by the
  // two tasks.
  EXPECT_NE(first->ApplicationInstance(), second->ApplicationInstance());
  EXPECT_EQ(FileNameOf(first->ApplicationInstance()), "/opt/first/app");
  EXPECT_EQ(FileNameOf(second->ApplicationInstance()), "/opt/second/app");

  dizez::Form& firstForm = first->CreateForm("F");
  dizez::Form& secondForm = second->CreateForm("S");
  dizez::Control& a = firstForm.AddControl("Gauge");
  dizez::Control& b = secondForm.AddControl("Gauge");
  // Loading at run time set Path through the control's own property set.
  EXPECT_EQ(std::get<std::string>(a.Get("Path")), "/opt/first/app");
  EXPECT_EQ(std::get<std::string>(b.Get("Path")), "/opt/second/app");

  std::vector<HINSTANCE> seen;
  // The handler runs in the first task. Writing b's Path in between enters the second task, and
  // the instance read afterwards must be the first task's again, which is why both entries in seen
  // are equal.
  a.OnEvent("Changed", [&](dizez::Control& self, dizez::EventArgs&) {
    seen.push_back(VBGetHInstance());
    secondForm.SetSavedProperty(b, "Path", std::string());
    seen.push_back(VBGetHInstance());
    firstForm.SetSavedProperty(self, "Path", std::string());
  });
  a.Set("Trigger", int64_t{1});
  EXPECT_EQ(seen,
            (std::vector<HINSTANCE>{first->ApplicationInstance(), first->ApplicationInstance()}));
  // Both properties were given an empty string, yet each reads back the path of its own task's
  // application, although both writes were made from the first task's handler.
  EXPECT_EQ(std::get<std::string>(a.Get("Path")), "/opt/first/app");
  EXPECT_EQ(std::get<std::string>(b.Get("Path")), "/opt/second/app");
}

TEST_F(HostTasks, TheApplicationIsTheRunningExecutableByDefault) {
  char executable[PATH_MAX];
  // Resolves the link to a full path. The assertion stops the test on failure, when the buffer
  // could not be relied on.
  ASSERT_NE(realpath("/proc/self/exe", executable), nullptr);
  EXPECT_EQ(FileNameOf(host().ApplicationInstance()), executable);
}

}  // namespace
}  // namespace gauge

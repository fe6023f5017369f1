// Events: typed, named arguments read from the block by the model's event
// description, by-reference writes the control reads back, handler failures
// kept until the application's call returns, nested sets from handlers, and
// the list of a control's events.
#include <stdexcept>

#include "vbhost/gauge.h"
#include "vbhost/testing.h"

namespace gauge {
namespace {

using dizez::Error;
using dizez::ErrorKind;
using dizez::EventArgs;

// Handlers are attached by event name and events are fired in two ways: setting Trigger makes the
// control's procedure fire Changed, and VBFireEvent fires an event directly. A handler reads and
// writes the arguments through EventArgs, and the procedure then takes the changed values from the
// same block, which the tests check in Seen() and in the record. An exception from a handler does
// not cross the procedure; it is kept and thrown as an Error when the outermost Set returns.
// Placed() makes the test's control on first use and returns the same one afterwards.
class HostEvents : public HostTest {
 protected:
  dizez::Control& Placed() {
    if (placed_ == nullptr) placed_ = &form().AddControl("Gauge");
    return *placed_;
  }

 private:
  // Not owned here. A test that removed the control or replaced the host would leave this pointer
  // dangling.
  dizez::Control* placed_ = nullptr;
};

TEST_F(HostEvents, EventsListTheModelsEventsWithTypedNamedParameters) {
  const std::vector<dizez::EventInfo> events = Placed().Events();
  // A fatal check, since the lines below index into the list.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].index, kChanged);
  EXPECT_EQ(events[0].name, "Changed");
  ASSERT_EQ(events[0].parameters.size(), 3u);
  // The list gives the parameters in declared order, the reverse of their order in the block. The
  // flag is true for a string.
  const std::pair<const char*, bool> changed[] = {
      {"Value", false}, {"Text", true}, {"Action", false}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events[0].parameters[i].name, changed[i].first) << i;
    EXPECT_EQ(events[0].parameters[i].isString, changed[i].second) << i;
  }
  EXPECT_EQ(events[1].index, kPing);
  EXPECT_EQ(events[1].name, "Ping");
  EXPECT_TRUE(events[1].parameters.empty());
  EXPECT_EQ(events[2].index, kWide);
  EXPECT_EQ(events[2].parameters.size(), kWideCount);
}

TEST_F(HostEvents, EachListedEventTakesAHandlerThatItsIndexFires) {
  std::vector<std::string> fired;
  for (const dizez::EventInfo& event : Placed().Events()) {
    // The name is captured by copy because the handler outlives the temporary list that event
    // refers to.
    Placed().OnEvent(event.name, [&fired, name = event.name](dizez::Control&, EventArgs& args) {
      EXPECT_EQ(args.EventName(), name);
      fired.push_back(name);
    });
  }
  for (const dizez::EventInfo& event : Placed().Events()) {
    // An event with parameters cannot be fired without a block, so the loop fires Ping alone.
    if (!event.parameters.empty()) continue;
    EXPECT_EQ(VBFireEvent(Placed().Handle(), static_cast<USHORT>(event.index), nullptr), 0);
  }
  Placed().Set("Trigger", int64_t{1});  // fires Changed with its arguments
  EXPECT_EQ(fired, (std::vector<std::string>{"Ping", "Changed"}));
}

TEST_F(HostEvents, HandlerGetsNamedTypedArgumentsAndWritesThroughReferences) {
  // Without this flag the checks inside the handler would pass unnoticed if it never ran.
  bool ran = false;
  // The name is given in lower case to show that events are matched without regard to case;
  // EventName() still returns the model's spelling.
  Placed().OnEvent("changed", [&](dizez::Control& self, EventArgs& args) {
    ran = true;
    EXPECT_EQ(&self, &Placed());
    EXPECT_EQ(args.EventName(), "Changed");
    ASSERT_EQ(args.Count(), 3u);
    EXPECT_EQ(args.Name(0), "Value");
    EXPECT_EQ(args.Name(1), "Text");
    EXPECT_EQ(args.Name(2), "Action");
    EXPECT_FALSE(args.IsString(0));
    EXPECT_TRUE(args.IsString(1));
    EXPECT_TRUE(args.Has("action"));
    EXPECT_FALSE(args.Has("Colour"));
    EXPECT_EQ(args.GetInteger("Value"), 5);
    EXPECT_EQ(args.GetInteger("Action"), 1);
    EXPECT_EQ(args.GetString("Text"), "before");
    args.SetInteger("Value", 42);
    args.SetInteger("Action", -3);
    // The length is given because the text holds a zero byte: built from the literal alone, the
    // string would end after "af".
    args.SetString("Text", std::string("af\0ter", 6));
    EXPECT_EQ(args.GetString("Text"), std::string("af\0ter", 6));
  });
  Placed().Set("Trigger", int64_t{5});
  EXPECT_TRUE(ran);
  EXPECT_EQ(Seen().triggerValueSeen, 42);
  EXPECT_EQ(Seen().triggerActionSeen, -3);
  // The unary plus passes a copy of the value, so gtest does not bind a reference to the field
  // inside the record.
  EXPECT_EQ(+HostTest::Record(Placed()).Output, 42);
  EXPECT_EQ(+HostTest::Record(Placed()).Total, -3);
}

TEST_F(HostEvents, MisusedArgumentsAreErrorsAndChangeNothing) {
  std::vector<ErrorKind> kinds;
  Placed().OnEvent("Changed", [&](dizez::Control&, EventArgs& args) {
    // Runs one misuse and notes the kind of error, or HostFault if none was thrown. Catching it
    // here keeps the handler going, so that one firing covers the six cases.
    const auto attempt = [&](auto call) {
      try {
        call();
        kinds.push_back(ErrorKind::HostFault);  // marks "accepted"
      } catch (const Error& error) {
        kinds.push_back(error.kind());
      }
    };
    attempt([&] { args.GetInteger("Text"); });
    attempt([&] { args.GetString("Value"); });
    attempt([&] { args.SetString("Action", "x"); });
    // Integer arguments are 16 bits wide, from -32768 to 32767. 40000 is above that range, and
    // -32769 is just one below it.
    attempt([&] { args.SetInteger("Value", 40000); });
    attempt([&] { args.SetInteger("Value", -32769); });
    attempt([&] { args.GetInteger("Colour"); });
  });
  Placed().Set("Trigger", int64_t{5});
  EXPECT_EQ(kinds, (std::vector<ErrorKind>{ErrorKind::WrongType, ErrorKind::WrongType,
                                           ErrorKind::WrongType, ErrorKind::OutOfRange,
                                           ErrorKind::OutOfRange, ErrorKind::UnknownProperty}));
  // The refused writes left the argument at the value it was fired with.
  EXPECT_EQ(Seen().triggerValueSeen, 5);
}

TEST_F(HostEvents, HandlerFailureIsReportedWhenTheSetReturns) {
  Placed().OnEvent("Changed", [&](dizez::Control&, EventArgs& args) {
    // Written before the throw, to show that a failing handler's earlier changes still reach the
    // procedure.
    args.SetInteger("Value", 8);
    throw std::runtime_error("gauge broke");
  });
  try {
    Placed().Set("Trigger", int64_t{5});
    FAIL() << "the failure was not reported";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::HandlerFailed);
    EXPECT_STREQ(error.what(), "gauge broke");
  }
  // The procedure ran to its end with what the handler had set.
  EXPECT_EQ(Seen().triggerEnds, 1);
  EXPECT_EQ(+HostTest::Record(Placed()).Output, 8);
  // The failure was reported once: the next call is clean.
  Placed().Set("Count", int64_t{1});
}

TEST_F(HostEvents, AnythingAHandlerThrowsIsCaught) {
  // An int is not a std::exception, so a catch of that type alone would let it through.
  Placed().OnEvent("Changed", [](dizez::Control&, EventArgs&) { throw 42; });
  EXPECT_THROW(Placed().Set("Trigger", int64_t{5}), Error);
  EXPECT_EQ(Seen().triggerEnds, 1);
}

// The inner handler throws first, and its Set returns normally because the outer call is still
// running. The outer handler then throws as well, but the first failure is already kept and the
// second is not reported.
TEST_F(HostEvents, FirstFailureOfNestedCallsIsReportedByTheOutermost) {
  dizez::Control& inner = form().AddControl("Gauge", "Inner");
  bool outerWentOn = false;
  inner.OnEvent("Changed",
                [](dizez::Control&, EventArgs&) { throw std::runtime_error("inner failed"); });
  Placed().OnEvent("Changed", [&](dizez::Control&, EventArgs&) {
    inner.Set("Trigger", int64_t{1});  // its failure waits for the outermost call
    outerWentOn = true;
    throw std::runtime_error("outer failed");
  });
  try {
    Placed().Set("Trigger", int64_t{1});
    FAIL() << "the failure was not reported";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::HandlerFailed);
    EXPECT_STREQ(error.what(), "inner failed");
  }
  EXPECT_TRUE(outerWentOn);
  // One end for each control: neither procedure was cut short by the exceptions.
  EXPECT_EQ(Seen().triggerEnds, 2);
}

TEST_F(HostEvents, HandlerMaySetPropertiesOfAnyControlNestedPassesIncluded) {
  dizez::Control& other = form().AddControl("Gauge", "Other");
  int depth = 0;
  Placed().OnEvent("Changed", [&](dizez::Control& self, EventArgs& args) {
    other.Set("Label", std::string("from handler"));
    // Each nested set passes on a value one higher, so the passes run with 1, 2 and 3, and the
    // third does not nest because depth has reached 3.
    if (++depth < 3) self.Set("Trigger", args.GetInteger("Value") + 1);
    // Runs after the nested pass has returned, and args must still belong to this pass. The passes
    // end in the order 30, 20, 10.
    args.SetInteger("Value", args.GetInteger("Value") * 10);
  });
  Placed().Set("Trigger", int64_t{1});
  EXPECT_EQ(Seen().triggerEnds, 3);
  EXPECT_EQ(std::get<std::string>(other.Get("Label")), "from handler");
  // The outermost pass ends last, with its own value.
  EXPECT_EQ(+HostTest::Record(Placed()).Output, 10);
  // The innermost set stored 3 last, and the outer passes do not put their own value back as they
  // end.
  EXPECT_EQ(+HostTest::Record(Placed()).Trigger, 3);
}

TEST_F(HostEvents, EventWithoutParametersAndRemovedHandlers) {
  int pings = 0;
  Placed().OnEvent("Ping", [&](dizez::Control&, EventArgs& args) {
    EXPECT_EQ(args.Count(), 0u);
    ++pings;
  });
  EXPECT_EQ(VBFireEvent(Placed().Handle(), kPing, nullptr), 0);
  EXPECT_EQ(pings, 1);
  // A null handler removes the one set before. Firing an event that has no handler is still a
  // success and returns 0.
  Placed().OnEvent("Ping", nullptr);
  EXPECT_EQ(VBFireEvent(Placed().Handle(), kPing, nullptr), 0);
  EXPECT_EQ(pings, 1);
  // An unknown event name is refused when the handler is attached, not when something is fired.
  EXPECT_THROW(Placed().OnEvent("Tick", [](dizez::Control&, EventArgs&) {}), Error);
}

// Arguments come from the block, which holds the last parameter first,
// whether an event has a few parameters or many.
TEST_F(HostEvents, AnEventOfManyParametersGivesEachItsOwnArgument) {
  int16_t values[kWideCount] = {};
  // The string is created from a pointer and a length, so the 4 must match the text.
  const HLSTR text = VBCreateHlstr("five", 4);
  EVENTPARAM block[kWideCount];
  for (size_t i = 0; i < kWideCount; ++i) {
    values[i] = static_cast<int16_t>(100 + i);
    // Parameter 0 goes into the last slot and the last parameter into slot 0. An integer is passed
    // as the address of its value, but the string as its handle, which the test keeps and destroys
    // at the end.
    block[kWideCount - 1 - i] =
        i == 5 ? static_cast<EVENTPARAM>(text) : reinterpret_cast<EVENTPARAM>(&values[i]);
  }
  std::vector<int64_t> seen;
  Placed().OnEvent("Wide", [&](dizez::Control&, EventArgs& args) {
    ASSERT_EQ(args.Count(), kWideCount);
    for (size_t i = 0; i < kWideCount; ++i) {
      if (i == 5) continue;
      const std::string name = "A" + std::to_string(i);
      seen.push_back(args.GetInteger(name));
      // The values start at 100 + i, so the negated index shows that the write reached the right
      // variable: values[3] goes from 103 to -3.
      args.SetInteger(name, -static_cast<int64_t>(i));
    }
    EXPECT_EQ(args.GetString("S5"), "five");
    args.SetString("S5", "changed");
  });
  EXPECT_EQ(VBFireEvent(Placed().Handle(), kWide, block), 0);
  // 105 is absent because parameter 5 is the string.
  EXPECT_EQ(seen, (std::vector<int64_t>{100, 101, 102, 103, 104, 106, 107, 108, 109, 110}));
  for (size_t i = 0; i < kWideCount; ++i) {
    if (i != 5) {
      EXPECT_EQ(values[i], -static_cast<int16_t>(i)) << i;
    }
  }
  VBDestroyHlstr(text);
}

TEST_F(HostEvents, BadFiringIsAFaultAndRunsNoHandler) {
  int runs = 0;
  Placed().OnEvent("Changed", [&](dizez::Control&, EventArgs&) { ++runs; });
  // There is no event with index 7, and Changed has parameters but gets no block. Both return -1
  // and count as one fault each.
  EXPECT_EQ(VBFireEvent(Placed().Handle(), 7, nullptr), -1);
  EXPECT_EQ(VBFireEvent(Placed().Handle(), kChanged, nullptr), -1);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(dizez::diag::Faults(), faultsAtStart + 2);
  faultsAtStart = dizez::diag::Faults();
}

TEST_F(HostEvents, RecordMovesWhenAnEventFires) {
  const void* before = VBDerefControl(Placed().Handle());
  // No handler is attached, so the firing itself moves the record; a procedure has to dereference
  // its handle again after firing.
  VBFireEvent(Placed().Handle(), kPing, nullptr);
  EXPECT_NE(VBDerefControl(Placed().Handle()), before);
}

}  // namespace
}  // namespace gauge

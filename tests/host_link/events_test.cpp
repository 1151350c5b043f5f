// Simulation events: accepted when of type 4, emitted from the step's event state.
#include <cstring>

#include "tests/support/plugin.h"

namespace {

using kt::PluginTest;
using kt::SimEvent;

// The braces zero the message and the other parameters, so a test only states what it cares about.
SimEvent Event(std::uint32_t type, float p0) {
    SimEvent e{};
    e.type = type;
    e.params[0] = p0;
    return e;
}

// The host hands its record over by address.
bool Push(const kt::Exports& fm, SimEvent e) { return fm.push_simulation_event(&e); }

TEST_F(PluginTest, PushAcceptsOnlyTypeFour) {
    EXPECT_TRUE(Push(fm(), Event(4, 3.0f)));
    EXPECT_EQ(g().event_param, 3.0);
    // The refused event carries 1, not 3, so a value stored in spite of the refusal would show.
    EXPECT_FALSE(Push(fm(), Event(3, 1.0f)));
    EXPECT_EQ(g().event_param, 3.0);
}

TEST_F(PluginTest, PopWithNothingPendingLeavesTheRecordUntouched) {
    SimEvent e;
    // With a pattern other than zero, clearing the record would be noticed as well.
    std::memset(&e, 0xAB, sizeof e);
    SimEvent before = e;
    EXPECT_FALSE(fm().pop_simulation_event(&e));
    EXPECT_EQ(std::memcmp(&e, &before, sizeof e), 0);
}

TEST_F(PluginTest, EventThreeIsAnsweredWithAZeroEventAfterTheStep) {
    Push(fm(), Event(4, 3.0f));
    plugin.Step();
    EXPECT_EQ(g().event_state, 2.0);
    SimEvent e{};
    std::strcpy(e.message, "kept");
    // Set to 9 so that the zeros expected below must have been written by the pop. A successful
    // pop also clears the stored event and its state, so the second pop finds nothing.
    e.params[0] = e.params[1] = e.params[2] = 9.0f;
    ASSERT_TRUE(fm().pop_simulation_event(&e));
    EXPECT_EQ(e.type, 4u);
    EXPECT_EQ(e.params[0], 0.0f);
    EXPECT_EQ(e.params[1], 0.0f);
    EXPECT_EQ(e.params[2], 0.0f);
    EXPECT_STREQ(e.message, "kept");  // the message is never written
    EXPECT_EQ(g().event_param, 0.0);
    EXPECT_EQ(g().event_state, 0.0);
    EXPECT_FALSE(fm().pop_simulation_event(&e));
}

TEST_F(PluginTest, EventOneNeedsTheEngineAbove98Percent) {
    Push(fm(), Event(4, 1.0f));
    // The event is accepted, but the step leaves the state at 0 because its engine condition is
    // not met, and so there is nothing to pop.
    plugin.Step();
    EXPECT_EQ(g().event_state, 0.0);  // the engine is at rest
    SimEvent e{};
    EXPECT_FALSE(fm().pop_simulation_event(&e));
}

}  // namespace

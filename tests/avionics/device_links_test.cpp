// The device links through the exports: the install path creates the object, each step
// links the stand-in's ILS receiver to its electric system, tunes it and reads it back.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/support/plugin.h"

namespace {

// Drives a plug-in step by step against a simulated host and checks what reaches the receiver and
// what is published back. A test names the electric system through a text parameter, sets dials
// and receiver state, steps, then reads call counters and parameters. Linking has to succeed
// before any tuning, reading or marker flag update happens, and a failed attempt is repeated on
// the next step. Host state is shared by name, so setup must come after the plug-in is constructed
// and before the step that should see it. The order of these names matters: the last test compares
// it with the order of the handle requests.
constexpr const char* kLinkNames[] = {"ILS_GS",
                                      "ILS_LOC",
                                      "ElecSys_PTR",
                                      "VOR_DIAL_WHOLE_Nxx",
                                      "VOR_DIAL_WHOLE_xNx",
                                      "VOR_DIAL_WHOLE_xxN",
                                      "VOR_DIAL_DEC_Nx",
                                      "VOR_DIAL_DEC_xN"};

// Writes the pointer as text because the plug-in receives the address as a string and scans it
// back into a pointer. The text is read during a step, so calling this after the install path is
// early enough.
void NameElectricSystem(const void* link) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", link);
    standin::SetText("ElecSys_PTR", text);
}

// The dials of a 108.55 MHz frequency: digits 1 0 8 . 5 5, each stored as digit / 10.
void Dial108_55() {
    standin::SetNumber("VOR_DIAL_WHOLE_Nxx", 0.1);
    standin::SetNumber("VOR_DIAL_WHOLE_xNx", 0.0);
    standin::SetNumber("VOR_DIAL_WHOLE_xxN", 0.8);
    standin::SetNumber("VOR_DIAL_DEC_Nx", 0.5);
    standin::SetNumber("VOR_DIAL_DEC_xN", 0.5);
}

class DeviceLinksTest : public kt::PluginTest {
protected:
    // The install path call alone creates the device links object; tests that need a plug-in
    // without one use plain TEST instead of this fixture.
    DeviceLinksTest() { fm().set_plugin_data_install_path("anywhere"); }
};

TEST_F(DeviceLinksTest, LinksPowersAndTunesTheReceiverFromTheDials) {
    NameElectricSystem(standin::ElectricSystemLink());
    Dial108_55();
    standin::IlsState& ils = standin::Ils();
    // Both deflections are exact binary fractions, so the published values can be compared with
    // EXPECT_EQ and no tolerance.
    ils.glideslope = -0.25;
    ils.localizer = 0.75;
    plugin.Step();

    // Bus 1 of the object that begins 32 bytes before the named link.
    EXPECT_EQ(standin::LastDcBusRequest().object, standin::ElectricSystemObject());
    EXPECT_EQ(standin::LastDcBusRequest().bus, 1);
    EXPECT_EQ(standin::LastAcBusRequest().object, standin::ElectricSystemObject());
    EXPECT_EQ(standin::LastAcBusRequest().bus, 1);
    EXPECT_EQ(ils.dc_wire, standin::DcBusWire());
    EXPECT_EQ(ils.ac_wire, standin::AcBusWire());
    EXPECT_TRUE(ils.power_switch);
    // Whole dials: 1000 x 0.1 + 100 x 0.0 + 10 x 0.8 = 108. Decimal dials: 1000 x 0.5 + 100 x 0.5
    // = 550.
    EXPECT_EQ(ils.mhz, 108);
    EXPECT_EQ(ils.khz, 550);
    EXPECT_EQ(standin::Number("ILS_GS"), -0.25);
    EXPECT_EQ(standin::Number("ILS_LOC"), 0.75);

    // Linked once; tuned and read every step after, dials changed or not.
    standin::SetNumber("VOR_DIAL_DEC_xN", 0.7);
    ils.localizer = -1.0;
    // Four more steps bring the total to five, which is why per-step counters read 5 while link
    // counters stay at 1.
    plugin.Step(4);
    EXPECT_EQ(ils.connect_calls, 1);
    EXPECT_EQ(ils.set_power_calls, 1);
    EXPECT_EQ(ils.mhz_calls, 5);
    EXPECT_EQ(ils.khz_calls, 5);
    // The changed last dial gives 500 + 100 x 0.7 = 570.
    EXPECT_EQ(ils.khz, 570);
    EXPECT_EQ(standin::NumberWrites("ILS_GS"), 5);
    EXPECT_EQ(standin::Number("ILS_LOC"), -1.0);
    EXPECT_EQ(standin::TextReads("ElecSys_PTR"), 1);
    EXPECT_EQ(ils.foreign_object_calls, 0) << "every member called on the context's receiver";
}

// A host that fills the whole 20-byte text buffer leaves no terminator: the scan reads the
// first 19 characters and nothing past the buffer (under ASan a read past it is a report).
TEST_F(DeviceLinksTest, ALinkTextFillingTheWholeBufferIsReadWithinIt) {
    char text[64];
    // 19 characters of address, then more digits that the plug-in's buffer cuts off.
    std::snprintf(text, sizeof text, "0x%017llx0123456789",
                  static_cast<unsigned long long>(
                      reinterpret_cast<std::uintptr_t>(standin::ElectricSystemLink())));
    // The prefix "0x" and 17 zero-padded digits make exactly 19 characters. The digits after them
    // are a trap: taking in even one more, a 0, would multiply the address by 16 and the object
    // check below would fail.
    standin::SetUnterminatedText("ElecSys_PTR", text);
    plugin.Step();
    EXPECT_EQ(standin::TextReads("ElecSys_PTR"), 1);
    EXPECT_EQ(standin::LastDcBusRequest().object, standin::ElectricSystemObject());
    EXPECT_TRUE(standin::Ils().power_switch);
}

TEST_F(DeviceLinksTest, TuningTruncatesEachDialProduct) {
    NameElectricSystem(standin::ElectricSystemLink());
    // Off-detent dials: 1000 x 0.1199 = 119.9 -> 119, 100 x 0.0199 -> 1, 10 x 0.89 -> 8;
    // 1000 x 0.4999 -> 499, 100 x 0.0999 -> 9.
    standin::SetNumber("VOR_DIAL_WHOLE_Nxx", 0.1199);
    standin::SetNumber("VOR_DIAL_WHOLE_xNx", 0.0199);
    standin::SetNumber("VOR_DIAL_WHOLE_xxN", 0.89);
    standin::SetNumber("VOR_DIAL_DEC_Nx", 0.4999);
    standin::SetNumber("VOR_DIAL_DEC_xN", 0.0999);
    plugin.Step();
    // Truncation is per dial, not on the sum: 119.9 + 1.99 + 8.9 = 130.79 would give 130, not 128.
    // Likewise 499.9 + 9.99 = 509.89 would give 509, not 508.
    EXPECT_EQ(standin::Ils().mhz, 119 + 1 + 8);
    EXPECT_EQ(standin::Ils().khz, 499 + 9);
}

TEST(DeviceLinksLinking, EveryMissingPiecePostponesTheLink) {
    // Each case withholds one prerequisite and then supplies it. The lambdas capture nothing, so
    // they convert to plain function pointers.
    struct Case {
        const char* name;
        void (*break_it)();
        void (*mend_it)();
    } const cases[] = {
        {"no text", [] {}, [] { NameElectricSystem(standin::ElectricSystemLink()); }},
        {"text that does not scan", [] { standin::SetText("ElecSys_PTR", "none"); },
         [] { NameElectricSystem(standin::ElectricSystemLink()); }},
        {"null address", [] { standin::SetText("ElecSys_PTR", "0"); },
         [] { NameElectricSystem(standin::ElectricSystemLink()); }},
        {"address minus 32 null", [] { standin::SetText("ElecSys_PTR", "0x20"); },
         [] { NameElectricSystem(standin::ElectricSystemLink()); }},
        {"no DC bus",
         [] {
             // The link text is valid from here on, so the bus, context or receiver is the sole
             // missing piece.
             NameElectricSystem(standin::ElectricSystemLink());
             standin::SetBuses(false, true);
         },
         [] { standin::SetBuses(true, true); }},
        {"no AC bus",
         [] {
             NameElectricSystem(standin::ElectricSystemLink());
             standin::SetBuses(true, false);
         },
         [] { standin::SetBuses(true, true); }},
        {"no context",
         [] {
             NameElectricSystem(standin::ElectricSystemLink());
             standin::SetContextsPresent(false);
         },
         [] { standin::SetContextsPresent(true); }},
        {"no receiver",
         [] {
             NameElectricSystem(standin::ElectricSystemLink());
             standin::SetReceiverPresent(false);
         },
         [] { standin::SetReceiverPresent(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kt::Plugin fresh;  // a new plug-in on a reset host for each case
        // A null path still creates the object, as the successful link after mending shows.
        fresh.fm().set_plugin_data_install_path(nullptr);
        Dial108_55();
        c.break_it();
        fresh.Step(5);
        const standin::IlsState& ils = standin::Ils();
        EXPECT_EQ(standin::TextReads("ElecSys_PTR"), 5) << "tried again every step";
        // A partial set of prerequisites must not cause a partial link: with the DC bus present
        // and the AC bus absent, nothing is connected.
        EXPECT_EQ(ils.connect_calls, 0);
        EXPECT_EQ(ils.set_power_calls, 0);
        EXPECT_EQ(ils.mhz_calls, 0);
        EXPECT_EQ(standin::NumberWrites("ILS_GS"), 0);
        EXPECT_EQ(standin::NumberWrites("ILS_LOC"), 0);

        c.mend_it();
        // One step is enough to link, tune and publish once the missing piece is there.
        fresh.Step();
        EXPECT_EQ(ils.connect_calls, 1);
        EXPECT_EQ(ils.mhz, 108);
        EXPECT_EQ(standin::NumberWrites("ILS_GS"), 1);
    }
}

TEST_F(DeviceLinksTest, AReceiverThatStaysUnpoweredIsRetriedAndNeverTuned) {
    NameElectricSystem(standin::ElectricSystemLink());
    Dial108_55();
    standin::IlsState& ils = standin::Ils();
    // Everything needed for linking is present, but the receiver does not come up, so connecting
    // and switching on are repeated every step.
    ils.powers_up = false;
    ils.inner = ils.middle = ils.outer = true;
    // The inner flag starts opposite to the receiver's marker, so a copy made while unlinked would
    // show as 1. The outer flag starts at 1 to reveal any clearing.
    g().flags[kestrum::kFlagInnerMarker] = 0;
    g().flags[kestrum::kFlagOuterMarker] = 1;
    plugin.Step(6);
    EXPECT_EQ(ils.connect_calls, 6);
    EXPECT_EQ(ils.set_power_calls, 6);
    EXPECT_EQ(ils.mhz_calls, 0);
    EXPECT_EQ(ils.khz_calls, 0);
    EXPECT_EQ(standin::NumberWrites("ILS_GS"), 0);
    EXPECT_EQ(g().flags[kestrum::kFlagInnerMarker], 0)
        << "marker flags keep their values while unlinked";
    EXPECT_EQ(g().flags[kestrum::kFlagOuterMarker], 1);

    ils.powers_up = true;
    plugin.Step();
    // Six failed attempts plus the one that succeeds; tuning and marker flags follow within that
    // same step.
    EXPECT_EQ(ils.connect_calls, 7);
    EXPECT_EQ(ils.mhz, 108);
    EXPECT_EQ(g().flags[kestrum::kFlagInnerMarker], 1);
}

TEST_F(DeviceLinksTest, MarkerFlagsFollowTheReceiver) {
    NameElectricSystem(standin::ElectricSystemLink());
    standin::IlsState& ils = standin::Ils();
    struct Markers {
        bool inner, middle, outer;
    } const sequence[] = {{false, false, true}, {false, true, false}, {true, false, false},
                          {true, true, true},   {false, false, false}};
    // The last row is all false after all true, so a flag that latched instead of following would
    // fail.
    for (const Markers& m : sequence) {
        ils.inner = m.inner;
        ils.middle = m.middle;
        ils.outer = m.outer;
        plugin.Step();
        EXPECT_EQ(g().flags[kestrum::kFlagInnerMarker], m.inner ? 1 : 0);
        EXPECT_EQ(g().flags[kestrum::kFlagMiddleMarker], m.middle ? 1 : 0);
        EXPECT_EQ(g().flags[kestrum::kFlagOuterMarker], m.outer ? 1 : 0);
    }
}

TEST_F(DeviceLinksTest, GlideslopeIsPublishedBeforeTheLocalizer) {
    NameElectricSystem(standin::ElectricSystemLink());
    plugin.Step();
    // The first step does the linking; clearing the log afterwards leaves the writes of an
    // ordinary linked step.
    standin::ClearLog();
    plugin.Step();
    std::string order;
    for (int i = 0; i < standin::LogSize(); ++i) {
        const standin::Write w = standin::LogAt(i);
        // Other kinds of write carry indices that are not parameter indices, so they are skipped
        // before the name lookup.
        if (w.kind != standin::WriteKind::Parameter) continue;
        const std::string name = standin::ParameterName(w.index);
        if (name == "ILS_GS" || name == "ILS_LOC") order += name + " ";
    }
    // The exact string also proves that each name is written once per step.
    EXPECT_EQ(order, "ILS_GS ILS_LOC ");
}

TEST(DeviceLinksLifecycle, StepRunsWithoutTheObjectBeforeInstallAndAfterRelease) {
    kt::Plugin plugin;
    NameElectricSystem(standin::ElectricSystemLink());
    plugin.Step(3);
    // Zero requests show that handles are fetched by the install path, neither at load nor by
    // stepping.
    for (const char* name : kLinkNames) EXPECT_EQ(standin::HandleRequests(name), 0) << name;
    EXPECT_EQ(standin::TextReads("ElecSys_PTR"), 0);

    plugin.fm().set_plugin_data_install_path("x");
    plugin.Step();
    const standin::IlsState& ils = standin::Ils();
    ASSERT_EQ(ils.mhz_calls, 1);

    plugin.fm().release();
    plugin.fm().release();  // finds no object
    plugin.Step(3);
    // Counters frozen at their values from before the release show that later steps no longer
    // touch the receiver.
    EXPECT_EQ(ils.mhz_calls, 1);
    EXPECT_EQ(standin::TextReads("ElecSys_PTR"), 1);
    EXPECT_EQ(standin::NumberWrites("ILS_GS"), 1);
}

TEST_F(DeviceLinksTest, EachInstallPathCallStartsAFreshUnlinkedObject) {
    NameElectricSystem(standin::ElectricSystemLink());
    for (const char* name : kLinkNames) EXPECT_EQ(standin::HandleRequests(name), 1) << name;
    plugin.Step(2);
    EXPECT_EQ(standin::Ils().connect_calls, 1);

    fm().set_plugin_data_install_path("again");
    // A second call without a release still replaces the object, so every handle is requested
    // again and the link starts over.
    for (const char* name : kLinkNames) EXPECT_EQ(standin::HandleRequests(name), 2) << name;
    plugin.Step(2);
    EXPECT_EQ(standin::Ils().connect_calls, 2) << "the new object links anew, once";

    fm().release();
    fm().set_plugin_data_install_path("after release");
    plugin.Step();
    EXPECT_EQ(standin::Ils().connect_calls, 3);
}

TEST_F(DeviceLinksTest, HandlesAreRequestedInTheirOrder) {
    // The constructor's install-path call asked for the eight names after every record's.
    const int n = standin::ParameterCount();
    // Stops here if fewer than eight exist, since n - 8 would then be a negative index.
    ASSERT_GE(n, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(standin::ParameterName(n - 8 + i), kLinkNames[i]);
}

}  // namespace

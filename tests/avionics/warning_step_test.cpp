// The lamp panel inside the step: the process-wide records at load state, driven by the
// step itself, with the electrical switches and the air data set directly.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "avionics/device_links.h"
#include "host_link/host_interface.h"
#include "frame/aircraft.h"
#include "host_link/global_params.h"
#include "frame/step.h"
#include "standin_host/standin.h"

namespace {

using kestrum::g_aircraft;

void Step(int n = 1, double dt = 0.006) {
    for (int i = 0; i < n; ++i) kestrum::SimulateStep(g_aircraft, dt);
}

// At load the step itself raises flag 7 (generator off line), flag 8 (no bleed pressure)
// and flag 15 (no fuel).
constexpr int kGeneratorLampArg = 154;
constexpr int kBleedLampArg = 152;
constexpr int kLowFuelLampArg = 78;
constexpr int kCanopyLampArg = 72;

TEST(WarningLightsInTheStep, BatteryPowerLightsTheLampsInTheSameStep) {
    g_aircraft.electrical.battery1_switch = 1;  // the electrics run before the lamps
    Step();
    EXPECT_EQ(standin::CockpitArg(kGeneratorLampArg), 1.0f);
    EXPECT_EQ(standin::CockpitArg(kBleedLampArg), 1.0f);
    EXPECT_EQ(standin::CockpitArg(kLowFuelLampArg), 1.0f);
    EXPECT_EQ(standin::Number("WarningOn"), 1.0);
    EXPECT_EQ(standin::Number("CautionOn"), 1.0);
    EXPECT_EQ(standin::CockpitArgWrites(144), 1);
}

TEST(WarningLightsInTheStep, UnpoweredPanelSeesNoFlagsUntilTheBusComesOn) {
    Step(10);
    EXPECT_EQ(standin::CockpitArgWrites(kBleedLampArg), 10);
    EXPECT_EQ(standin::CockpitArg(kBleedLampArg), 0.0f);
    EXPECT_EQ(standin::CockpitArgWrites(144), 0);
    EXPECT_EQ(standin::NumberWrites("WarningOn"), 10);
    EXPECT_EQ(standin::Number("WarningOn"), 0.0);
    EXPECT_EQ(standin::Number("CautionOn"), 0.0);

    g_aircraft.electrical.battery2_switch = 1;
    Step();
    EXPECT_EQ(standin::CockpitArg(kBleedLampArg), 1.0f);
    EXPECT_EQ(standin::Number("WarningOn"), 1.0);
    EXPECT_EQ(standin::Number("CautionOn"), 1.0);
}

TEST(WarningLightsInTheStep, ReleaseClearsTheLatchesAndOnlyANewRiseSetsThemAgain) {
    g_aircraft.electrical.battery1_switch = 1;
    Step();
    ASSERT_EQ(standin::Number("WarningOn"), 1.0);
    ed_fm_release();
    // Flags 7, 8 and 15 are still set: no new rise, so the panel stays quiet through
    // several master-flasher periods.
    for (int i = 0; i < 60; ++i) {
        Step();
        ASSERT_EQ(standin::CockpitArg(144), 0.0f) << "step " << i;
    }
    EXPECT_EQ(standin::CockpitArg(kBleedLampArg), 1.0f);
    EXPECT_EQ(standin::Number("WarningOn"), 0.0);
    EXPECT_EQ(standin::Number("CautionOn"), 0.0);

    // Opening the canopy raises flag 11, a caution.
    g_aircraft.damage_canopy.canopy_switch = 1;
    Step();
    EXPECT_EQ(standin::CockpitArg(kCanopyLampArg), 1.0f);
    EXPECT_EQ(standin::Number("CautionOn"), 1.0);
    EXPECT_EQ(standin::Number("WarningOn"), 0.0);
}

TEST(WarningLightsInTheStep, LowAltitudeLimitIsComparedInFeetAboveTheSurface) {
    standin::SetNumber("LAW", 500.0);
    standin::SetNumber("LAW_BINGO_Rejected", 0.0);
    g_aircraft.air.surface_height_m = 1000.0;
    g_aircraft.air.altitude_m = 1000.0 + 130.0;  // 426.5 ft above the surface
    Step();
    EXPECT_EQ(standin::Number("LAW_Advisory"), 1.0);
    EXPECT_EQ(standin::Number("RejectOptionOn"), 1.0);
    g_aircraft.air.altitude_m = 1000.0 + 160.0;  // 524.9 ft
    Step();
    EXPECT_EQ(standin::Number("LAW_Advisory"), 0.0);
    EXPECT_EQ(standin::Number("RejectOptionOn"), 0.0);
}

// In the step the panel runs after the exterior lights and before the gear; the device
// links run later still, so the marker flags they set reach their lamps one step late.
TEST(WarningLightsInTheStep, ThePanelRunsBetweenTheExteriorLightsAndTheGear) {
    g_aircraft.electrical.battery1_switch = 1;
    kestrum::CreateDeviceLinks();
    char link[32];
    std::snprintf(link, sizeof link, "%p", standin::ElectricSystemLink());
    standin::SetText("ElecSys_PTR", link);
    standin::Ils().inner = true;

    standin::ClearLog();
    Step();
    int last_exterior_light = -1, first_panel = -1, last_panel = -1, first_gear = -1,
        first_links = -1;
    for (int i = 0; i < standin::LogSize(); ++i) {
        const standin::Write w = standin::LogAt(i);
        const std::string name =
            w.kind == standin::WriteKind::Parameter ? standin::ParameterName(w.index) : "";
        if (w.kind == standin::WriteKind::ExternalArg && w.index >= 189 && w.index <= 195)
            last_exterior_light = i;
        if (name == "RejectOptionOn" && first_panel < 0) first_panel = i;
        if (name == "CautionOn") last_panel = i;
        if (w.kind == standin::WriteKind::CockpitArg && w.index == 124 && first_gear < 0)
            first_gear = i;  // the left brake, the gear's first write
        if (name == "ILS_GS" && first_links < 0) first_links = i;
    }
    ASSERT_GE(last_exterior_light, 0);
    ASSERT_GE(first_links, 0);
    EXPECT_LT(last_exterior_light, first_panel);
    EXPECT_LT(first_panel, last_panel);
    EXPECT_LT(last_panel, first_gear);
    EXPECT_LT(first_gear, first_links);

    constexpr int kInnerMarkerLampArg = 134;  // flag 31
    EXPECT_EQ(G_Params.flags[kestrum::kFlagInnerMarker], 1);
    EXPECT_EQ(standin::CockpitArg(kInnerMarkerLampArg), 0.0f);
    Step();
    EXPECT_EQ(standin::CockpitArg(kInnerMarkerLampArg), 1.0f);
    kestrum::DestroyDeviceLinks();
}

}  // namespace

// The air-data computation itself (Mach and equivalent airspeed are not visible to the host).
#include "flight_state/air_data.h"

#include <cmath>

#include <gtest/gtest.h>

#include "host_link/global_params.h"

namespace {

using kestrum::AirData;

// Puts the whole speed on the x axis, so the true airspeed equals tas with no rounding from the
// other two components. It writes inputs and leaves the computed fields alone, so a second call on
// the same record keeps the earlier Mach.
void Still(AirData& air, double tas, double a, double rho, double p) {
    air.airspeed_x = tas;
    air.airspeed_y = air.airspeed_z = 0.0;
    air.speed_of_sound_mps = a;
    air.density_kgm3 = rho;
    air.ambient_pressure_pa = p;
    air.oat_k = 288.15;
}

// The density and pressure are the sea-level ones, so the density ratio is 1 and 100 m/s stays 100
// m/s, about 194.4 kt.
TEST(AirData, SeaLevelEquivalentAirspeedIsTheTrueAirspeed) {
    AirData air;
    kestrum::Global_Params g{};
    Still(air, 100.0, 340.294, 1.225, 101325.0);
    kestrum::UpdateAirData(air, g);
    EXPECT_DOUBLE_EQ(air.tas_mps, 100.0);
    EXPECT_DOUBLE_EQ(air.mach, 100.0 / 340.294);
    EXPECT_DOUBLE_EQ(air.dynamic_pressure_pa, 0.5 * 1.225 * 100.0 * 100.0);
    EXPECT_NEAR(air.eas_mps, 100.0, 0.01);
    EXPECT_NEAR(air.eas_kt, 100.0 * 1.943844, 0.02);
}

TEST(AirData, EquivalentAirspeedScalesWithTheRootOfTheDensityRatio) {
    AirData air;
    kestrum::Global_Params g{};
    // The speed of sound is derived from the same pressure and density, about 338 m/s, to keep the
    // inputs consistent. Half of 1.225 gives a factor of 0.707.
    Still(air, 100.0, std::sqrt(1.4 * 50000.0 / 0.6125), 0.6125, 50000.0);
    kestrum::UpdateAirData(air, g);
    EXPECT_NEAR(air.eas_mps, 100.0 * std::sqrt(0.5), 0.05);
}

TEST(AirData, MachKeepsItsValueWhileTheSpeedOfSoundIsZero) {
    AirData air;
    kestrum::Global_Params g{};
    Still(air, 170.0, 340.0, 1.225, 101325.0);
    kestrum::UpdateAirData(air, g);
    const double mach = air.mach;
    const double pt = air.total_pressure_pa;
    // The pressure is unchanged, so an equal total pressure shows that the kept Mach of 0.5 was
    // used.
    Still(air, 50.0, 0.0, 1.225, 101325.0);
    kestrum::UpdateAirData(air, g);
    EXPECT_EQ(air.mach, mach);
    EXPECT_EQ(air.total_pressure_pa, pt);  // from the old Mach
    EXPECT_DOUBLE_EQ(air.tas_mps, 50.0);
}

TEST(AirData, NoAtmosphereGivesNanAndNoCrash) {
    AirData air;
    kestrum::Global_Params g{};
    kestrum::UpdateAirData(air, g);  // everything zero: 0/0 under IEEE arithmetic
    EXPECT_TRUE(std::isnan(air.eas_mps));
    EXPECT_EQ(air.mach, 0.0);
}

}  // namespace

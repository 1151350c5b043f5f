/*
 * Works out the cabin altitude, the cabin's pressure above the outside air, and the engine bleed
 * pressure. UpdateCabinPressure picks a cabin altitude from the aircraft altitude, turns it into a
 * pressure and subtracts ambient; UpdateBleedPressure scales sea-level pressure by setting and
 * engine speed. Both read the engine speed from Global_Params and write a warning flag back there,
 * so that speed has to be current before they run.
 */
#include "systems/cabin.h"

#include <cmath>

#include "flight_state/air_data.h"
#include "host_link/global_params.h"
#include "numeric/clamp.h"

namespace kestrum {

namespace {

constexpr double kGravityMps2 = 9.80665;
constexpr double kSeaLevelPressurePa = 101325.0;
constexpr double kCabinEngineSpeedPct = 40.0;        // pressurised above this engine speed
constexpr double kIsobaricFloorFt = 5000.0;          // the cabin follows the air below this
constexpr double kCabinCeilingFt = 40000.0;          // and keeps a fixed margin above this
constexpr double kIsobaricFloorM = 1524.0;
constexpr double kCabinClimb = 15.0;                 // the cabin climbs 15 m ...
constexpr double kAircraftClimb = 35.0;              // ... for every 35 m between the two
constexpr double kCeilingMarginM = 6096.0;
constexpr double kAirMolarMassKgPerMol = 0.02896968;
constexpr double kGasConstantTimesTempJPerMol = 2395.8947936000004;  // R x 288.15 K
constexpr double kCabinWarningAltitudeM = 7467.6;
constexpr double kCabinMaxDifferentialPa = 33000.0;
constexpr double kBleedLowEngineSpeedPct = 30.0;     // no bleed at or below
constexpr double kBleedRangePct = 35.0;              // full bleed 35 % above that
constexpr double kBleedFullFraction = 0.3;           // of sea-level pressure
constexpr double kBleedLowFraction = 0.07;           // flag 8 below this fraction

}  // namespace

// Keeps a pointer to the air data, which must therefore outlive the cabin. The handle is requested
// once here and reused by each update.
Cabin::Cabin(const AirData& a) : air(&a), host(BindHostServices()) {
    pitot_iced_handle = RequestHandle(host, "PITOT_ICED");
}

void UpdateCabinPressure(Cabin& cabin, Global_Params& g, double canopy_position) {
    const AirData& air = *cabin.air;
    const double h = air.altitude_m;
    double cabin_pressure;
    // The canopy test is exact: any position other than 0.0 counts as open and leaves the cabin at
    // ambient.
    if (canopy_position == 0.0 && g.engine_speed > kCabinEngineSpeedPct) {
        const double f = h * kFeetPerMetre;
        if (f < kIsobaricFloorFt) {
            cabin.cabin_altitude_m = h;
        } else if (f > kIsobaricFloorFt && f < kCabinCeilingFt) {
            // At 7000 m this gives (7000 - 1524) * 15 / 35 + 1524, about 3871 m.
            cabin.cabin_altitude_m =
                (h - kIsobaricFloorM) * kCabinClimb / kAircraftClimb + kIsobaricFloorM;
        } else if (f > kCabinCeilingFt) {
            // Joins the band below without a step: at 12192 m (40000 ft) both formulas give 6096
            // m.
            cabin.cabin_altitude_m = h - kCeilingMarginM;
        }  // exactly 5000 or 40000 ft (or NaN): keep the previous cabin altitude
        cabin_pressure = kSeaLevelPressurePa *
                         cabin.pressure_ratio([](double x) { return std::exp(x); },
                                              -(cabin.cabin_altitude_m * kGravityMps2 *
                                                kAirMolarMassKgPerMol) /
                                                  kGasConstantTimesTempJPerMol);
    } else {
        cabin.cabin_altitude_m = h;
        cabin_pressure = air.ambient_pressure_pa;
    }
    // The lower bound hides a cabin pressure below ambient, which can occur because the
    // exponential assumes one fixed temperature while ambient comes from the air data.
    cabin.differential_pressure_pa =
        Clamp(cabin_pressure - air.ambient_pressure_pa, 0.0, kCabinMaxDifferentialPa);
    cabin.icing = air.icing;
    PublishNumber(cabin.calls, cabin.pitot_iced_handle,
                  (cabin.icing && cabin.pitot_heat == 0.0) ? 1.0 : 0.0);
    g.flags[kFlagCabinAltitude] = cabin.cabin_altitude_m > kCabinWarningAltitudeM ? 1 : 0;
}

void UpdateBleedPressure(Bleed& bleed, Global_Params& g) {
    // 30 % or less gives 0, 47.5 % gives 0.5, and 65 % or more gives 1.
    const double k =
        Clamp((g.engine_speed - kBleedLowEngineSpeedPct) / kBleedRangePct, 0.0, 1.0);
    bleed.pressure_pa =
        bleed.bleed_switch
            ? kSeaLevelPressurePa * kBleedFullFraction * static_cast<double>(bleed.setting) * k
            : 0.0;
    // The limit is about 7093 Pa, so at setting 1 the flag clears near 38 % engine speed; with the
    // switch off it is set.
    g.flags[kFlagBleedLow] = bleed.pressure_pa < kSeaLevelPressurePa * kBleedLowFraction ? 1 : 0;
}

// The start pressure lasts until the next UpdateBleedPressure, which recomputes it from switch,
// setting and engine speed.
void Bleed::Start(bool on, float start_setting, double start_pressure_pa) {
    bleed_switch = on ? 1 : 0;
    setting = start_setting;
    pressure_pa = start_pressure_pa;
}

}  // namespace kestrum

// A second, deliberately plain engine written from the engine's rules, run beside the plug-in
// through long scripted flights. Every value the engine publishes is compared for exact
// equality after every step. The reference also carries the few things around the engine that
// decide its inputs: the air data it reads, the engine commands, the fuel burn of the step and
// the electrical system that powers the starter and takes the speed after the update.
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/engine_data.h"
#include "numeric/lookup_table.h"
#include "standin_host/standin.h"
#include "tests/support/plugin.h"

namespace {

// The scripts' usual step length. The speeds and temperatures do not depend on it, since
// MoveToward has its own fixed 0.006; the starter timer, fuel burn and battery charge do.
constexpr double kDt = 0.006;

// fmax and fmin drop a NaN operand, so a NaN x comes out as lo.
double Clamp(double x, double lo, double hi) { return std::fmin(hi, std::fmax(lo, x)); }

// Moves x toward t at rate r, by r x 0.006 per update whatever the step length.
void MoveToward(double& x, double t, double r) {
    // Cutting at t makes the value land exactly on its target, which the equality tests on targets
    // rely on. A rate of 5.5 moves x by 0.033 per update. If x equals t, or either is NaN, x stays
    // as it is.
    if (t > x) {
        x = std::fmin(t, x + r * 0.006);
    } else if (t < x) {
        x = std::fmax(t, x - r * 0.006);
    }
}

struct Tables {
    kestrum::LookupTable fuel_flow, thrust, epr, egt;
    Tables() {
        using namespace kestrum::engine_data;
        kestrum::BuildTable(fuel_flow, kFuelFlowLbH, {{kSpeedA, kSpeedACount}});
        kestrum::BuildTable(thrust, kThrustLbf, {{kSpeedB, kSpeedBCount}});
        kestrum::BuildTable(epr, kEpr, {{kSpeedC, kSpeedCCount}});
        kestrum::BuildTable(egt, kEgtC, {{kSpeedC, kSpeedCCount}});
    }
    // The tables are released by hand here, so copying is disabled below to keep a single owner.
    // That makes Reference non-copyable too.
    ~Tables() {
        fuel_flow.release();
        thrust.release();
        epr.release();
        egt.release();
    }
    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;
};

// The engine record, field by field, with the initial values it has at load.
struct RefEngine {
    // starter
    double starter_target = 0.0;
    double starter_speed = 0.0;
    double starter_fuel_flow = 0.0;
    double starter_timer = 45.0;
    bool starter_ready = false;
    bool starter_engaged = false;
    // core
    double thrust = 0.0;
    double throttle = 0.0;
    double temperature_target = 0.0;
    double temperature_rate = 0.0;
    double scheduled_temperature = 0.0;
    // Nothing in the reference writes this, so a light-off always aims 375 above the temperature
    // at which it began, plus the boost.
    double light_off_offset = 375.0;
    double light_off_temperature = 0.0;
    double exhaust_temperature = 20.0;
    double fuel_flow_kgps = 0.0;
    double engine_speed = 0.0;
    double speed_target = 0.0;
    double speed_rate = 0.0;
    double n1 = 0.0;
    double engine_switch = 0.0;
    // A float, because the cutoff command compares it exactly with 0.0f and 0.2f.
    float lever = 0.0f;
    bool fuel_cutoff = false;
    // Set only when fuel comes on during motoring. An air start and the start exports leave it
    // alone, so the boost of an earlier ground start stays in force.
    double ignition_boost = 0.0;
    // throttle quadrant
    bool approach_idle = false;
    // 0 is shut down or windmilling, 1 is turned by the starter, 2 is accelerating after light-off
    // and 3 is running.
    int state = 0;
    double idle = 55.0;

    // What the update publishes.
    double published_speed = 0.0;  // G_Params engine speed
    double epr = 0.0, hpc_press = 0.0;
    bool flag0 = false, flag4 = false, flag5 = false, flag17 = false, flag18 = false,
         flag19 = false, flag42 = false, flag43 = false;
};

struct RefElectrical {
    bool battery1 = false, battery2 = false, generator = false;
    double charge1 = 100.0, charge2 = 100.0, voltage1 = 24.0, voltage2 = 24.0;
    bool bus_powered = false, generator_online = false;
    double bus_voltage = 0.0, generator_voltage = 0.0;
    // The engine reads dc_a in the next step, so a change of supply reaches the starter one step
    // late.
    double dc_a = 0.0, dc_b = 0.0;  // G_Params
};

struct Inputs {
    double oat_c, altitude_m, altitude_ft, eas_kt, fuel_kg, dc_voltage_a, dt;
    bool gear_down_locked, weight_on_wheels;
};

// The order of the numbered steps is part of the rules. The state machine works with the speed,
// the starter and the scheduled temperature left by the previous update, and the later steps then
// move them. Swapping two steps shifts some value by one update, which the exact comparison
// reports.
void EngineUpdate(RefEngine& e, Tables& tab, const Inputs& in) {
    const double oat = in.oat_c;
    const double h = in.altitude_ft;
    double& n = e.engine_speed;
    double& s = e.starter_speed;

    // 1. forced shut-down
    if (in.fuel_kg < 0.5 || (e.fuel_cutoff && e.state != 1) || e.engine_switch == 0.0) e.state = 0;

    // 2. idle speed
    e.idle = Clamp(52.5 + (oat + 25.0) / 80.0 * 7.5, 52.5, 60.0) +
             Clamp(2.0 * h / 2500.0, 0.0, 2.0) + Clamp((h - 2500.0) / 2500.0, 0.0, 1.0);

    // 3. ignition indication, as things stand now
    const bool ignition = e.n1 > 10.0 && e.starter_engaged;

    // 4. the state's targets, then its transition
    auto start_temperature = [&] {
        e.temperature_target = e.light_off_temperature + e.light_off_offset + e.ignition_boost;
        // A quarter of the remaining gap, at most 50. A gap of 375 would give 93.75 and is capped;
        // below a gap of 200 the approach slows down smoothly.
        e.temperature_rate =
            std::fmin(50.0, 0.25 * std::fabs(e.temperature_target - e.exhaust_temperature));
    };
    // A transition only changes the state for the next update. The targets and rates set by the
    // case entered here still drive this one.
    switch (e.state) {
    case 0:
        // Windmilling speed: 0 up to 50 kt and 20 from 350 kt. The 13 needed for an air start
        // below corresponds to 245 kt.
        e.speed_target = Clamp((in.eas_kt - 50.0) / 300.0 * 20.0, 0.0, 20.0);
        // Spool-down slows as the speed falls, from 10 at a speed of 60 to 1 at a speed of 10.
        e.speed_rate = Clamp(10.0 + (n - 60.0) * 9.0 / 50.0, 1.0, 10.0);
        e.temperature_target = oat;
        e.temperature_rate = Clamp(25.0 + (n - 60.0) * 23.5 / 55.0, 1.5, 25.0);
        // An engaged starter takes precedence over an air start, so the air start is considered
        // only without it.
        if (e.starter_engaged) {
            e.state = 1;
        } else if (n >= 13.0 && !e.fuel_cutoff && !in.weight_on_wheels) {
            e.state = 2;
            // The exhaust temperature at light-off becomes the base of the start temperature, so a
            // hot relight aims higher. The boost is not touched here.
            e.light_off_temperature = e.exhaust_temperature;
        }
        break;
    case 1:
        e.speed_target = 22.0;
        // Falls from 5 at a speed of 1 to 0.8 at 20, so the last part of motoring is the slowest.
        // The temperature target and rate stay as the previous state left them.
        e.speed_rate = Clamp(5.0 - (n - 1.0) / 19.0 * 4.2, 0.8, 5.0);
        if (!e.starter_engaged) e.state = 0;
        // Not an else: if the starter drops out in the same update in which fuel is on, the state
        // ends at 2 rather than 0.
        if (!e.fuel_cutoff) {
            e.state = 2;
            // Fuel on at a speed of 10 or less gives the full 150, at 14 gives 75, and from 18 on
            // gives nothing. Lighting off early therefore runs hotter.
            e.ignition_boost = Clamp(150.0 - (n - 10.0) * 0.125 * 150.0, 0.0, 150.0);
            e.light_off_temperature = e.exhaust_temperature;
        }
        break;
    case 2:
        e.speed_target = 55.0;
        e.speed_rate = 2.0;
        start_temperature();
        if (n > 45.0) e.state = 3;
        break;
    case 3: {
        // Throttle 0 gives idle and 100 gives 102. With idle at 56.25, half throttle aims at
        // 79.125.
        e.speed_target = e.idle + e.throttle / 100.0 * (102.0 - e.idle);
        const double d = std::fabs(e.speed_target - n);
        const double b = Clamp(1.0 + 2.0 * (n - 65.0) / 7.0, 1.0, 3.0);
        // The rate equals the gap to the target, limited to between b and 9. At a speed of 60 with
        // 5 to go it is 5; the floor b, rising from 1 at 65 to 3 at 72, ensures that the target is
        // reached.
        e.speed_rate = std::fmin(9.0, std::fmax(d, b));
        if (n >= 45.0) {
            e.temperature_target = e.scheduled_temperature;
            // The scheduled temperature is the one looked up in the previous update. Cooling
            // toward it is slower than heating.
            e.temperature_rate = e.exhaust_temperature > e.scheduled_temperature ? 15.0 : 40.0;
        } else {
            start_temperature();
        }
        break;
    }
    default:
        break;
    }

    // 5. starter cut-out
    if (n > 45.0) e.starter_target = 0.0;

    // 6. core
    e.published_speed = n;
    MoveToward(n, e.speed_target, e.speed_rate);
    // N1 reaches 92 at a speed of 40 and stays there until 55, then climbs to 106 at 103. The two
    // pieces meet at 92, so there is no jump at 55.
    e.n1 = n < 55.0 ? Clamp(n / 40.0 * 92.0, 0.0, 92.0)
                    : Clamp(92.0 + (n - 55.0) / 48.0 * 14.0, 92.0, 106.0);
    const double h_thrust = in.altitude_m * 3.28084;
    // Thrust keeps its table value up to 5000 ft and falls to half at 35000 ft; at 20000 ft the
    // factor is 0.75. The last factor turns pounds-force into newtons.
    e.thrust = kestrum::Lookup1(tab.thrust, n) *
               Clamp(1.0 - (h_thrust - 5000.0) / 30000.0 * 0.5, 0.5, 1.0) * 4.44822162825;
    // Looked up from the speed just moved, but used by state 3 only in the next update.
    e.scheduled_temperature = kestrum::Lookup1(tab.egt, n);
    MoveToward(e.exhaust_temperature, e.temperature_target, e.temperature_rate);
    // Pounds per hour become kg per second, reduced with altitude down to 0.2665 of the sea-level
    // flow at 40000 ft.
    e.fuel_flow_kgps = kestrum::Lookup1(tab.fuel_flow, n) * 0.45359237 / 3600.0 *
                  Clamp(1.0 - h / 40000.0 * 0.7335, 0.2665, 1.0);
    e.epr = kestrum::Lookup1(tab.epr, n);
    e.hpc_press = Clamp(e.epr / 2.35 * 165.0, 0.0, 165.0);

    // 7. starter power
    if (in.fuel_kg < 0.5 || in.dc_voltage_a <= 20.0) e.starter_target = 0.0;

    // 8. starter
    e.starter_ready = s >= 87.0;
    e.starter_engaged = s >= 90.0;
    // The climb to 87 runs at 5.5 and takes about 2640 updates. From 87 to 100 it runs at 30, and
    // the starter slows down at 25.
    double rate = 30.0;
    if (s < 87.0 && e.starter_target > s) {
        rate = 5.5;
    } else if (s > e.starter_target) {
        rate = 25.0;
    }
    MoveToward(s, e.starter_target, rate);
    s = Clamp(s, 0.0, 100.0);

    // 9. starter timer
    if (e.starter_target == 100.0) e.starter_timer = Clamp(e.starter_timer - in.dt, 0.0, 45.0);
    // At 87 the starter is below the 90 that counts as engaged, so running out of time ends the
    // motoring once the speed has dropped.
    if (e.starter_timer <= 0.0 && e.starter_target > 87.0) e.starter_target = 87.0;

    // 10. starter fuel flow
    e.starter_fuel_flow = s / 100.0 * 136.0 / 3600.0;
    // This uses the speed after the move, unlike starter_ready, so the flag can come on one update
    // before the start position is accepted.
    e.flag42 = s >= 87.0;

    // 11. throttle quadrant
    if (!e.fuel_cutoff) e.lever = static_cast<float>(e.throttle / 100.0) * 0.8f + 0.2f;
    // Read by the throttle commands that arrive before the next update, where it raises the lowest
    // throttle to 37.7.
    e.approach_idle = in.gear_down_locked && !in.weight_on_wheels;

    // 12. flags
    e.flag43 = ignition;
    e.flag5 = e.flag18 = n < 25.0;
    e.flag19 = e.n1 < 36.0;
    e.flag4 = e.exhaust_temperature > 650.0 || e.n1 >= 112.0;
    e.flag0 = e.exhaust_temperature > 669.0;
    e.flag17 = e.exhaust_temperature > 700.0;
}

double BatteryVoltage(double charge) { return Clamp(21.0 + 3.5 * charge / 100.0, 21.0, 24.5); }

// n is the engine speed as a fraction of 1. The generator is decided last, so it feeds the bus one
// step after dc_b shows 28 V, and the bus keeps its voltage for one step after the generator drops
// out.
void ElectricalUpdate(RefElectrical& el, double dt, double n) {
    double v = 0.0;
    if (el.generator_online) {
        el.bus_powered = true;
        el.bus_voltage = 28.0;
        v = 28.0;
        if (el.battery1) {
            el.charge1 = Clamp(el.charge1 + 0.417 * dt, 0.0, 100.0);
            el.voltage1 = BatteryVoltage(el.charge1);
        }
        if (el.battery2) {
            el.charge2 = Clamp(el.charge2 + 0.417 * dt, 0.0, 100.0);
            el.voltage2 = BatteryVoltage(el.charge2);
        }
    } else {
        // Only one battery drains: the first while it is on and not empty, otherwise the second. A
        // full one lasts 100 / 0.1389, about 720 s.
        if (el.battery1 && el.charge1 > 0.0) {
            el.charge1 = Clamp(el.charge1 - 0.1389 * dt, 0.0, 100.0);
            el.voltage1 = BatteryVoltage(el.charge1);
            v = el.voltage1;
        } else if (el.battery2 && el.charge2 > 0.0) {
            el.charge2 = Clamp(el.charge2 - 0.1389 * dt, 0.0, 100.0);
            el.voltage2 = BatteryVoltage(el.charge2);
            v = el.voltage2;
        }
        // With both switches on the bus gets the mean of the two voltages, even though only one
        // battery is draining.
        if (el.battery1 && el.battery2) v = (el.voltage1 + el.voltage2) * 0.5;
        el.bus_voltage = v;
        // An empty battery gives exactly 21 V, which is not enough to power the bus.
        el.bus_powered = v > 21.0;
    }
    if (n >= 0.45 && el.generator) {
        el.generator_voltage = 28.0;
        el.generator_online = true;
    } else {
        el.generator_voltage = 0.0;
        el.generator_online = false;
    }
    el.dc_a = v;
    el.dc_b = el.generator_voltage;
}

// The reference aircraft: engine, electrics, fuel and the air data the engine reads.
struct Reference {
    Tables tables;
    RefEngine engine;
    RefElectrical electrical;
    double fuel_kg = 0.0;
    bool unlimited_fuel = false;
    double h_m = 0.0, t_k = 0.0, a = 0.0, rho = 0.0, p = 0.0;
    double vx = 0.0, vy = 0.0, vz = 0.0;
    double mach = 0.0;
    bool fm_master = true;
    float outside_throttle = 0.0f;  // outside-model argument 1003, the master's throttle / 100

    // When the speed of sound is not positive, the last Mach number is kept. With no atmosphere
    // set the result is NaN, which the Clamp in the windmilling target turns into 0.
    double EasKt() {
        const double v2 = vx * vx + vy * vy + vz * vz;
        const double tas = std::sqrt(v2);
        if (a > 0.0) mach = tas / a;
        // The formula could be shortened on paper, since the 3.5 power is undone below, but the
        // last bits would then differ and the comparison is exact.
        const double pt = std::pow(0.2 * (mach * mach) + 1.0, 3.5) * p;
        const double eas =
            std::sqrt((7.0 * p / rho) * (std::pow(pt / p, 0.28571428571428575) - 1.0)) *
            std::sqrt(rho / 1.225);
        return eas * 1.943844;
    }

    // The engine runs on the fuel and voltage left by the previous step. Its new flows then set
    // the burn, and its new speed drives the generator.
    void Step(double dt, bool gear_down_locked, bool weight_on_wheels) {
        // A client that is not the master takes its throttle from outside at every step, so
        // whatever a throttle command set in between is overwritten here.
        if (!fm_master) engine.throttle = static_cast<double>(outside_throttle) * 100.0;
        Inputs in{};
        in.oat_c = t_k - 273.15;
        in.altitude_m = h_m;
        in.altitude_ft = h_m * 3.28084;
        in.eas_kt = EasKt();
        in.fuel_kg = fuel_kg;
        in.dc_voltage_a = electrical.dc_a;
        in.dt = dt;
        in.gear_down_locked = gear_down_locked;
        in.weight_on_wheels = weight_on_wheels;
        EngineUpdate(engine, tables, in);
        const double burn =
            unlimited_fuel ? 0.0 : (engine.starter_fuel_flow + engine.fuel_flow_kgps) * dt;
        // A burn larger than what is left empties the tank instead of making it negative.
        fuel_kg = burn > fuel_kg ? 0.0 : fuel_kg - burn;
        ElectricalUpdate(electrical, dt, engine.engine_speed / 100.0);
    }

    // The engine's and the electrical panel's commands, decoded as the dispatcher does.
    void Command(int command, float value) {
        int panel = 0;
        float v = value;
        // A value above 1 carries a panel number in its whole part and a position in its fraction.
        // 21.375 is panel 21 and 0.375 x 8 - 2 = 1; 21.3125 gives 0.5. These fractions are exact
        // in float, so the equality tests below work.
        if (value > 1.0f) {
            float whole = 0.0f;
            const float f = std::modf(value, &whole);
            panel = static_cast<int>(whole);
            v = f * 8.0f - 2.0f;
        }
        RefEngine& e = engine;
        RefElectrical& el = electrical;
        // The batteries and the generator listen only to panel 21. A battery goes off at any
        // position but 1, while the generator changes only at 0.5 and 0 and ignores the rest.
        if (panel == 21) {
            if (command == 3020 || command == 3053) el.battery1 = v == 1.0f;
            if (command == 3021 || command == 3054) el.battery2 = v == 1.0f;
            if (command == 3022 || command == 3055) {
                if (v == 0.5f) el.generator = true;
                if (v == 0.0f) el.generator = false;
            }
        }
        const double floor = e.approach_idle ? 37.7 : 0.0;
        switch (command) {
        case 2004:
            if (!fm_master) break;
            // The axis runs backwards: 1 is throttle 0 and -1 is 100. The floor is applied after
            // the conversion.
            e.throttle =
                std::fmin(100.0, std::fmax(floor, (1.0 - static_cast<double>(v)) * 0.5 * 100.0));
            break;
        case 3070:
            e.throttle = std::fmin(100.0, std::fmax(floor, e.throttle + 1.0));
            break;
        case 3071:
            e.throttle = std::fmin(100.0, std::fmax(floor, e.throttle - 1.0));
            break;
        case 3019:
        case 3052:
            if (v == 1.0f) {
                // The start position drives the starter to 100 only if it had already reached 87,
                // and each time renews the 45 s. The switch position is stored either way.
                if (e.starter_ready) {
                    e.starter_target = 100.0;
                    e.starter_timer = 45.0;
                }
                e.engine_switch = 1.0;
            } else if (v == 0.0f) {
                e.starter_target = 0.0;
                // Clearing the ready flag makes a start command in the same frame ineffective,
                // because only the next update can set it again.
                e.starter_ready = false;
                e.engine_switch = 0.0;
            } else {
                e.engine_switch = static_cast<double>(v);
            }
            break;
        case 3023:
            // The button works only with the switch exactly in the middle and a powered bus;
            // otherwise it does nothing.
            if (e.engine_switch == 0.5 && el.bus_powered) e.starter_target = 87.0;
            break;
        case 3024:
            // The toggle works only at the two exact positions. With any throttle above idle the
            // lever is neither, and the command is ignored.
            if (e.lever == 0.0f) {
                e.lever = 0.2f;
                e.fuel_cutoff = false;
            } else if (e.lever == 0.2f) {
                e.lever = 0.0f;
                e.fuel_cutoff = true;
            }
            break;
        default:
            break;
        }
    }

    enum class Start { InAir, GroundHot, Cold };
    // This sets only part of the state. The starter timer, the ignition boost and approach_idle
    // survive from before, and a cold start also keeps the throttle.
    void StartExport(Start start) {
        RefEngine& e = engine;
        RefElectrical& el = electrical;
        const bool hot = start != Start::Cold;
        el.charge1 = el.charge2 = 100.0;
        el.battery1 = el.battery2 = el.generator = hot;
        el.bus_powered = el.generator_online = hot;
        e.n1 = hot ? 100.0 : 0.0;
        e.engine_speed = start == Start::InAir ? 88.0 : (hot ? 57.0 : 0.0);
        if (start == Start::InAir) e.throttle = 90.0;
        // The floor comes from the approach_idle of the last update, so a ground start that
        // follows flight with the gear down begins at 37.7.
        if (start == Start::GroundHot) e.throttle = e.approach_idle ? 37.7 : 0.0;
        e.engine_switch = hot ? 0.5 : 0.0;
        e.fuel_cutoff = !hot;
        // A fixed lever position that does not match the throttle: in the air the next update
        // turns 0.6 into 0.9 x 0.8 + 0.2 = 0.92.
        e.lever = start == Start::InAir ? 0.6f : (hot ? 0.2f : 0.0f);
        e.starter_target = e.starter_speed = 0.0;
        e.starter_ready = e.starter_engaged = false;
        e.state = hot ? 3 : 0;
        e.light_off_temperature = 0.0;
        e.exhaust_temperature = hot ? 300.0 : 20.0;
    }
};

// Standard-atmosphere pressure, density and speed of sound at h (to 20 km), with a free
// outside temperature.
struct Atmosphere {
    double h_m, t_k, a, rho, p;
};
// Pressure, density and speed of sound follow from the height alone. t_k is passed through, so a
// hot or cold day changes only the temperature the engine reads.
Atmosphere StandardAt(double h_m, double t_k) {
    const double t_isa = 288.15 - 0.0065 * std::fmin(h_m, 11000.0);
    double p = 101325.0 * std::pow(t_isa / 288.15, 5.25588);
    // Above 11000 m the temperature stays at 216.65 K, so the pressure falls exponentially from
    // its value at that height.
    if (h_m > 11000.0) p *= std::exp(-9.80665 * (h_m - 11000.0) / (287.053 * t_isa));
    return {h_m, t_k, std::sqrt(1.4 * 287.053 * t_isa), p / (287.053 * t_isa), p};
}

// Every helper gives the same input to the plug-in and to the reference. A script must use these
// helpers for anything the engine depends on, or the two drift apart for reasons unrelated to the
// engine.
class EngineReference : public kt::PluginTest {
protected:
    Reference ref;
    bool legs_from_start_ = false;
    double legs_[3] = {0.0, 0.0, 0.0};
    long step_ = 0;
    double dt_ = kDt;
    int failures_ = 0;
    std::string phase_ = "load";

    void Phase(const char* name) { phase_ = name; }

    void SetAtmosphere(double h_m, double t_k) {
        const Atmosphere at = StandardAt(h_m, t_k);
        fm().set_atmosphere(at.h_m, at.t_k, at.a, at.rho, at.p, 0.0, 0.0, 0.0);
        ref.h_m = at.h_m;
        ref.t_k = at.t_k;
        ref.a = at.a;
        ref.rho = at.rho;
        ref.p = at.p;
    }
    void Airspeed(double kt) {
        const double v = kt / 1.943844;
        plugin.BodyState(v, 0.0, 0.0);
        ref.vx = v;
        ref.vy = ref.vz = 0.0;
    }
    // Only the plug-in is told. The reference takes weight on wheels from G_Params, so both see
    // the change once a gear update has published it.
    void OnGround(bool on) { plugin.Struts(on ? 0.1 : 0.0); }
    void Fuel(double kg) {
        fm().set_internal_fuel(kg);
        ref.fuel_kg = kg;
    }
    void UnlimitedFuel(bool on) {
        fm().unlimited_fuel(on);
        ref.unlimited_fuel = on;
    }
    void Command(int command, float value) {
        fm().set_command(command, value);
        ref.Command(command, value);
    }
    void Start(Reference::Start start) {
        if (start == Reference::Start::InAir) fm().hot_start_in_air();
        if (start == Reference::Start::GroundHot) fm().hot_start();
        if (start == Reference::Start::Cold) fm().cold_start();
        ref.StartExport(start);
        // The start sets the gear record's legs; G_Params follows at the next gear update.
        const double leg = start == Reference::Start::InAir ? 0.0 : 1.0;
        legs_[0] = legs_[1] = legs_[2] = leg;
        legs_from_start_ = true;
    }

    // On the ground, at rest, cold and dark.
    void ColdAndDark(double h_m, double t_k, double fuel_kg) {
        SetAtmosphere(h_m, t_k);
        Airspeed(0.0);
        Fuel(fuel_kg);
        OnGround(true);
        Start(Reference::Start::Cold);
    }
    void Release() {
        fm().release();
        // The throttle is the only engine field the release changes; the engine itself runs on
        // from where it was.
        ref.engine.throttle = 0.0;
    }

    bool GearDownLocked() const {
        for (double leg : legs_) {
            if (leg < 1.0) return false;
        }
        return true;
    }

    // One step of both, then every published value compared.
    // A step length of 0 means the script's current one.
    void Step(int n = 1, double dt = 0.0) {
        if (dt == 0.0) dt = dt_;
        for (int i = 0; i < n && failures_ < 20; ++i) {
            // The first step after a start uses the legs that the start set, because G_Params
            // still shows the old ones. Later steps read what the last gear update published.
            if (!legs_from_start_) {
                legs_[0] = g().nose_leg;
                legs_[1] = g().left_leg;
                legs_[2] = g().right_leg;
            }
            legs_from_start_ = false;
            // This and the legs are read before simulate, which rewrites them; the plug-in's
            // engine also works with the values from before the step.
            const bool wow = g().weight_on_wheels != 0;
            ++step_;
            const int state_before = ref.engine.state;
            ref.Step(dt, GearDownLocked(), wow);
            Record(state_before, wow);
            fm().simulate(dt);
            // Starting from 1 exposes an output the plug-in fails to write, since 1 differs from
            // every fixed value expected of these outputs.
            double x = 1, y = 1, z = 1, px = 1, py = 1, pz = 1;
            const bool thrust_first = fm().add_local_force_component(x, y, z, px, py, pz);
            plugin.DrainForces();
            Compare(thrust_first, x, y, z, px, py, pz);
        }
    }
    // Returns the number of steps taken, or -1 if the limit or 20 failures came first. The
    // condition is tested after a step, so one that already holds still costs a step and returns
    // 1.
    template <typename Condition>
    long StepUntil(Condition done, int max_steps, double dt = 0.0) {
        for (int i = 1; i <= max_steps && failures_ < 20; ++i) {
            Step(1, dt);
            if (done()) return i;
        }
        return -1;
    }

    // What the scripts went through, as the reference saw it.
    struct Seen {
        bool states[4] = {false, false, false, false};
        bool air_start = false;        // 0 to 2 without the starter
        bool timer_ran_out = false;    // target 100 fell back to 87
        bool floor_held = false;       // throttle at the approach-idle floor
        bool flags_0_4_17 = false;
        bool generator_online = false;
    } seen_;
    void Record(int state_before, bool wow) {
        const RefEngine& e = ref.engine;
        seen_.states[e.state] = true;
        if (state_before == 0 && e.state == 2 && !e.starter_engaged && !wow) seen_.air_start = true;
        if (e.starter_timer <= 0.0 && e.starter_target == 87.0) seen_.timer_ran_out = true;
        if (e.approach_idle && e.throttle == 37.7) seen_.floor_held = true;
        if (e.flag0 && e.flag4 && e.flag17) seen_.flags_0_4_17 = true;
        if (ref.electrical.generator_online) seen_.generator_online = true;
    }

    // Exact equality, with two NaNs counted as the same. The failure count ends the stepping at
    // 20, so one early difference does not flood the output.
    void Same(const char* what, double plugin_value, double ref_value) {
        if (plugin_value == ref_value) return;
        if (std::isnan(plugin_value) && std::isnan(ref_value)) return;
        ++failures_;
        ADD_FAILURE() << phase_ << ", step " << step_ << ": " << what << " is "
                      << Fmt(plugin_value) << " in the plug-in, " << Fmt(ref_value)
                      << " in the reference (engine state " << ref.engine.state
                      << ", N " << Fmt(ref.engine.engine_speed) << ")";
    }
    static std::string Fmt(double v) {
        char text[40];
        // 17 significant digits tell any two doubles apart, so a difference in the last bit is
        // visible in the message.
        std::snprintf(text, sizeof text, "%.17g", v);
        return text;
    }

    void Compare(bool thrust_first, double x, double y, double z, double px, double py, double pz) {
        const RefEngine& e = ref.engine;
        Same("a thrust element first", thrust_first ? 1.0 : 0.0, 1.0);
        Same("thrust x", x, e.thrust);
        Same("thrust y", y, 0.0);
        Same("thrust z", z, 0.0);
        Same("thrust point x", px, -5.0);
        Same("thrust point y", py, 0.0);
        Same("thrust point z", pz, 0.0);
        Same("GTS_RPM", standin::Number("GTS_RPM"), e.starter_speed);
        Same("ENGINE_EGT", standin::Number("ENGINE_EGT"), e.exhaust_temperature);
        Same("EPR", standin::Number("EPR"), e.epr);
        Same("HPC_Press", standin::Number("HPC_Press"), e.hpc_press);
        Same("ControlInd_THROTTLE", standin::Number("ControlInd_THROTTLE"), e.throttle);
        Same("N1_RPM", standin::Number("N1_RPM"), e.n1);
        // This is the speed before the update, while param 100 below is the speed after it.
        // Comparing both pins the one-update lag.
        Same("G_Params engine speed", g().engine_speed, e.published_speed);
        const struct {
            int index;
            bool value;
        } flags[] = {{0, e.flag0},   {4, e.flag4},   {5, e.flag5},   {17, e.flag17},
                     {18, e.flag18}, {19, e.flag19}, {42, e.flag42}, {43, e.flag43}};
        for (const auto& f : flags) {
            const std::string name = "flag " + std::to_string(f.index);
            Same(name.c_str(), g().flags[f.index], f.value ? 1.0 : 0.0);
        }
        Same("throttle-lever argument 5", static_cast<double>(standin::CockpitArg(5)),
             static_cast<double>(e.lever));
        Same("param 2 (starter speed)", fm().get_param(2), e.starter_speed);
        Same("param 14 (starter fuel flow)", fm().get_param(14), e.starter_fuel_flow);
        Same("param 100 (N / 100)", fm().get_param(100), e.engine_speed / 100.0);
        Same("param 101 (N1 / 100)", fm().get_param(101), e.n1 / 100.0);
        Same("param 112 (exhaust temperature)", fm().get_param(112), e.exhaust_temperature);
        Same("param 113 (fuel flow)", fm().get_param(113), e.fuel_flow_kgps);
        Same("internal fuel", fm().get_internal_fuel(), ref.fuel_kg);
        Same("DC voltage A", g().dc_voltage_a, ref.electrical.dc_a);
        Same("DC voltage B", g().dc_voltage_b, ref.electrical.dc_b);
    }

    // What the reference holds, for the scripts to steer by.
    double N() const { return ref.engine.engine_speed; }
    double S() const { return ref.engine.starter_speed; }
    int State() const { return ref.engine.state; }

    void StartWithTheStarter(int motoring_steps);

    // A script that stops before its first step has compared nothing, and this keeps it from
    // passing.
    void TearDown() override { EXPECT_GT(step_, 0) << "the script ran no step"; }
};

using Start = Reference::Start;
constexpr int kBattery1 = 3020, kBattery2 = 3021, kGenerator = 3022;
constexpr int kEngineSwitch = 3019, kStarterButton = 3023, kCutoffToggle = 3024;
constexpr int kThrottleAxis = 2004, kThrottleUp = 3070, kThrottleDown = 3071;

float Panel21(float position) { return kt::Plugin::Panel(21, position); }

// The reference must itself go where the script expects, or the comparison proves little.
#define REACHES(condition, steps) ASSERT_GT(StepUntil([&] { return condition; }, steps), 0) \
    << phase_ << ": " #condition

// With the lever at OFF and the switch in the middle: the starter to 87 %, the start
// position, motoring for the given updates, the lever to IDLE, and the switch back once
// the engine runs.
void EngineReference::StartWithTheStarter(int motoring_steps) {
    // This needs a powered bus and the switch already in the middle. Its assertions return from
    // this function only, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    Command(kStarterButton, 1.0f);
    REACHES(ref.engine.starter_ready, 4000);
    Command(kEngineSwitch, 1.0f);
    REACHES(State() == 1, 500);
    Step(motoring_steps);
    Command(kCutoffToggle, 1.0f);
    REACHES(State() == 3, 12000);
    Command(kEngineSwitch, 0.5f);
}

TEST_F(EngineReference, ColdStartRunUpSweepsAndShutDowns) {
    ColdAndDark(0.0, 288.15, 1000.0);
    Step(3);

    Phase("starter without power");
    // The switch is still at 0, so the button is ignored. The second press has the right switch
    // position but no bus.
    Command(kStarterButton, 1.0f);
    Step(20);
    Command(kEngineSwitch, 0.5f);
    Command(kStarterButton, 1.0f);
    Step(50);
    ASSERT_EQ(S(), 0.0);

    Phase("batteries and generator");
    Command(kBattery1, Panel21(1.0f));
    Command(kBattery2, Panel21(1.0f));
    Command(kGenerator, Panel21(0.5f));
    Step(2);
    Command(kEngineSwitch, 1.0f);
    Command(kStarterButton, 1.0f);  // only in the middle position
    Step(20);
    Command(kEngineSwitch, 0.5f);
    Command(kStarterButton, 1.0f);
    // 600 updates at 0.033 bring the starter to about 20, well short of 87, so the bus is lost in
    // the middle of the climb.
    Step(600);

    Phase("bus lost during the starter's climb");
    Command(kBattery1, Panel21(0.0f));
    Command(kBattery2, Panel21(0.0f));
    Step(1000);
    ASSERT_EQ(S(), 0.0);
    Command(kBattery1, Panel21(1.0f));
    // The button reads bus_powered, which only a step refreshes, so the battery needs a step
    // before the press.
    Step(2);
    Command(kStarterButton, 1.0f);
    REACHES(S() >= 87.0, 3000);
    Step(500);

    Phase("start position and motoring");
    Command(kEngineSwitch, 1.0f);
    REACHES(State() == 1, 500);
    // Fuel on just above 15 leaves a boost of a little under 56, so this start covers the sloping
    // part of the boost formula.
    REACHES(N() > 15.0, 5000);

    Phase("light-off");
    Command(kCutoffToggle, 1.0f);
    REACHES(State() == 2, 10);
    REACHES(State() == 3, 10000);
    Command(kEngineSwitch, Panel21(0.5f));
    Step(3000);

    Phase("throttle axis sweep");
    for (int i = 0; i <= 40; ++i) {
        Command(kThrottleAxis, 1.0f - static_cast<float>(i) * 0.05f);
        Step(150);
    }
    for (int i = 0; i <= 20; ++i) {
        Command(kThrottleAxis, -1.0f + static_cast<float>(i) * 0.1f);
        Step(40);
    }
    // The axis a hair off idle: the lever is then not exactly at IDLE for the cutoff.
    Command(kThrottleAxis, 0.99999994f);
    Step(20);
    Command(kCutoffToggle, 1.0f);
    Step(20);
    // The throttle is about 0.000003 here, enough to lift the lever off 0.2f, so the toggle must
    // have been ignored.
    ASSERT_FALSE(ref.engine.fuel_cutoff);
    Phase("throttle steps");
    // 120 steps of 1 overrun the range at both ends. The way down ends at exactly 0, which puts
    // the lever back on 0.2f for the cutoff that follows.
    for (int i = 0; i < 120; ++i) {
        Command(kThrottleUp, 1.0f);
        Step(10);
    }
    Step(2000);
    for (int i = 0; i < 120; ++i) {
        Command(kThrottleDown, 1.0f);
        Step(5);
    }
    Step(2000);

    Phase("cutoff and spool-down");
    Command(kCutoffToggle, 1.0f);
    Step(3000, 0.01);
    ASSERT_EQ(State(), 0);

    Phase("restart with the starter after the cutoff");
    ASSERT_NO_FATAL_FAILURE(StartWithTheStarter(200));
    Command(kThrottleAxis, -1.0f);
    Step(4000);

    Phase("engine switch off, by its second command");
    Command(3052, 0.0f);
    Step(3000);
    ASSERT_EQ(State(), 0);
    Command(3052, 0.5f);
    Step(500);

    Phase("fuel runs out while motoring");
    Command(kThrottleAxis, 1.0f);
    // The lever follows the throttle only in an update. Without this step it would still stand at
    // full throttle and the toggle would be ignored.
    Step();
    Command(kCutoffToggle, 1.0f);
    Command(kStarterButton, 1.0f);
    REACHES(ref.engine.starter_ready, 4000);
    Command(kEngineSwitch, 1.0f);
    REACHES(State() == 1, 500);
    Fuel(0.6);
    REACHES(ref.fuel_kg < 0.5, 20000);
    // The burn is taken after the engine update, so the step that brings the fuel below 0.5 still
    // ends in state 1.
    ASSERT_EQ(State(), 1);
    Step(3000);
    ASSERT_EQ(State(), 0);
    Fuel(900.0);
    Command(kEngineSwitch, 0.5f);
    Command(kCutoffToggle, 1.0f);
    Step(200);

    Phase("fuel exhaustion");
    Command(kStarterButton, 1.0f);
    REACHES(ref.engine.starter_ready, 4000);
    Command(kEngineSwitch, 1.0f);
    // The fuel is already on, so motoring lasts a single update before state 2. This is why the
    // script waits for state 3 and not for state 1.
    REACHES(State() == 3, 12000);
    Command(kEngineSwitch, 0.5f);
    Step(2000);
    Fuel(0.52);
    REACHES(ref.fuel_kg < 0.5, 20000);
    Step(4000);
    ASSERT_EQ(State(), 0);
    Fuel(800.0);
    Command(kStarterButton, 1.0f);
    Step(1000);

    Phase("a cold start keeps the throttle; the lever stays at OFF");
    Command(kThrottleAxis, -1.0f);
    Step(10);
    Start(Start::Cold);
    Step(500);
    // The lever goes from OFF to 0.2, and the next update moves it to full, because the throttle
    // kept from before the cold start is 100.
    Command(kCutoffToggle, 1.0f);
    Step(500);
    EXPECT_TRUE(seen_.states[1] && seen_.states[2] && seen_.states[3]);
    EXPECT_TRUE(seen_.generator_online);
}

TEST_F(EngineReference, StartPositionRunsOutWithoutLightOff) {
    // Struts compressed, battery only, cutoff held: the starter runs at 100 % for 45 s (steps
    // of 10 ms here, so the timer sees dt while the speeds move by the fixed increments).
    dt_ = 0.01;
    ColdAndDark(300.0, 263.15, 600.0);
    Command(kBattery1, Panel21(1.0f));
    Command(kEngineSwitch, 0.5f);
    Step(2);
    Command(kStarterButton, 1.0f);
    REACHES(ref.engine.starter_ready, 4000);
    Command(kEngineSwitch, 1.0f);
    REACHES(State() == 1, 200);
    // 45 s at 0.01 per step are 4500 steps, so the limit of 6000 leaves some room.
    REACHES(ref.engine.starter_target == 87.0, 6000);
    REACHES(State() == 0, 1000);
    Step(3000);
    // A second start position, and the switch's middle value through the panel encoding.
    Command(kEngineSwitch, 1.0f);
    // At half the usual step length the timer loses 2.4 s while the speeds move as far as in 4.8 s
    // of normal steps.
    Step(800, 0.003);
    Command(kEngineSwitch, Panel21(0.5f));
    Step(800, 0.003);
    Command(kEngineSwitch, 0.0f);
    Step(3000, 0.02);

    Phase("off and start in one frame; a switch value between the positions");
    Command(kEngineSwitch, 0.5f);
    Command(kStarterButton, 1.0f);
    REACHES(ref.engine.starter_ready, 4000);
    Command(kEngineSwitch, 0.0f);
    Command(kEngineSwitch, 1.0f);  // the off command has cleared the ready flag
    Step(500);
    // The switch stores 0.25, but the button wants exactly 0.5, so the starter stays without a
    // target.
    Command(kEngineSwitch, 0.25f);
    Command(kStarterButton, 1.0f);
    Step(500);
    EXPECT_TRUE(seen_.timer_ran_out);
    // The cold start cut the fuel and the script never opens it, so there can be no light-off.
    EXPECT_FALSE(seen_.states[2]);
}

struct AirStartCase {
    const char* name;
    double altitude_m, temperature_k, eas_kt;
};

// Test names may hold only letters, digits and underscores, so the case names are written without
// spaces or signs.
std::string AirStartName(const ::testing::TestParamInfo<AirStartCase>& param_info) {
    return param_info.param.name;
}

class EngineReferenceAirStart : public EngineReference,
                                public ::testing::WithParamInterface<AirStartCase> {};

TEST_P(EngineReferenceAirStart, ShutDownWindmillAndRelight) {
    const AirStartCase& c = GetParam();
    SetAtmosphere(c.altitude_m, c.temperature_k);
    const Atmosphere at = StandardAt(c.altitude_m, c.temperature_k);
    // The true airspeed that gives the wanted equivalent airspeed at this density.
    Airspeed(c.eas_kt * std::sqrt(1.225 / at.rho));
    Fuel(1200.0);
    OnGround(false);
    Start(Start::InAir);
    Step(2000);

    Phase("throttle back and cut off");
    Command(kThrottleAxis, 1.0f);
    Step(1500);
    Command(kCutoffToggle, 1.0f);
    Step(12000);
    ASSERT_EQ(State(), 0);

    Phase("fuel on again");
    Command(kCutoffToggle, 1.0f);
    // Only cases of 245 kt or more windmill fast enough to relight here: 250 kt gives 13.3, while
    // 200 kt gives 10 and stays in state 0.
    Step(12000);

    Phase("slow, then fast windmilling, in longer steps");
    dt_ = 0.02;
    Command(kCutoffToggle, 1.0f);
    // 150 kt windmills at 6.7, too slow to relight when the fuel comes on. 320 kt then gives 18
    // and lights it.
    Airspeed(150.0 * std::sqrt(1.225 / at.rho));
    Step(8000);
    Command(kCutoffToggle, 1.0f);
    Step(2000);
    Airspeed(320.0 * std::sqrt(1.225 / at.rho));
    Step(12000);

    Phase("engine switch off and on in flight");
    Command(kEngineSwitch, 0.0f);
    Step(6000);
    Command(kEngineSwitch, 0.5f);
    Step(12000);
    Command(kThrottleAxis, -1.0f);
    Step(4000);
    EXPECT_TRUE(seen_.air_start);
    // Checked before the starter is used, so every light-off up to here was an air start.
    EXPECT_FALSE(seen_.states[1]);

    Phase("starter-assisted air start below the windmilling light-off");
    Command(kThrottleAxis, 1.0f);
    Step(500);
    Command(kCutoffToggle, 1.0f);
    // 230 kt gives a windmilling speed of 12, just under the 13 of an air start, so the starter
    // has to help.
    Airspeed(230.0 * std::sqrt(1.225 / at.rho));
    Step(8000);
    ASSERT_EQ(State(), 0);
    ASSERT_NO_FATAL_FAILURE(StartWithTheStarter(300));
    Step(4000);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, EngineReferenceAirStart,
    ::testing::Values(AirStartCase{"SeaLevel250kt", 0.0, 288.15, 250.0},
                      AirStartCase{"At1000m280kt", 1000.0, 281.65, 280.0},
                      AirStartCase{"At4000mCold350kt", 4000.0, 240.0, 350.0},
                      AirStartCase{"At11000m200kt", 11000.0, 216.65, 200.0},
                      AirStartCase{"At13000mHot400kt", 13000.0, 250.0, 400.0}),
    AirStartName);

TEST_F(EngineReference, GearDownInFlightAndTouchdown) {
    SetAtmosphere(600.0, 285.0);
    Airspeed(160.0);
    Fuel(900.0);
    OnGround(false);
    Start(Start::InAir);
    Step(500);

    Phase("gear down and locked in the air");
    Command(3016, kt::Plugin::Panel(5, 1.0f));
    REACHES(ref.engine.approach_idle, 3000);
    Command(kThrottleAxis, 1.0f);
    // Each press asks for 1 less than the floor and is brought back to 37.7.
    for (int i = 0; i < 60; ++i) {
        Command(kThrottleDown, 1.0f);
        Step(20);
    }
    // At the floor the lever stands near 0.5, not at 0.2, so the cutoff is ignored and the engine
    // keeps running.
    Command(kCutoffToggle, 1.0f);
    Step(3000);
    for (int i = 0; i < 20; ++i) {
        Command(kThrottleUp, 1.0f);
        Step(30);
    }
    Command(kThrottleAxis, 1.0f);
    Step(3000);

    Phase("touchdown");
    OnGround(true);
    // The gear update has to publish the weight on wheels before the engine can drop the floor, so
    // the axis command must wait for these steps. With the floor gone, the throttle reaches 0 and
    // the cutoff works.
    Step(3);
    Command(kThrottleAxis, 1.0f);
    Step(2000);
    Command(kCutoffToggle, 1.0f);
    Step(4000);

    Phase("ground hot start keeps the floor from the last life");
    OnGround(false);
    Step(5);
    Command(kThrottleUp, 1.0f);  // from 0 straight to the floor
    Step(10);
    Start(Start::GroundHot);
    Step(3000);
    Command(kThrottleAxis, 0.0f);
    Step(3000);
    OnGround(true);
    Step(2);
    // With weight on wheels the floor is gone, so this second ground start begins at throttle 0
    // instead of 37.7.
    Start(Start::GroundHot);
    Step(3000);

    Phase("release returns the throttle to 0");
    Command(kThrottleAxis, -0.5f);
    Step(1000);
    Release();
    Step(2000);
    EXPECT_TRUE(seen_.floor_held);
}

TEST_F(EngineReference, HotRelightOverheats) {
    // A ground start lit at low speed carries the full ignition boost, and an air start
    // keeps it: cut off in the air just after the start, relit while the exhaust is still
    // hot, the engine aims far above 700 deg C.
    ColdAndDark(0.0, 303.15, 1000.0);
    Command(kBattery1, Panel21(1.0f));
    Command(kGenerator, Panel21(0.5f));
    Command(kEngineSwitch, 0.5f);
    Step();
    Command(kStarterButton, 1.0f);
    REACHES(ref.engine.starter_ready, 3000);
    Command(kEngineSwitch, 1.0f);
    // Fuel on at a speed this far below 10 gives the full boost of 150, which nothing later in the
    // script changes.
    REACHES(N() > 2.0, 1000);
    Command(kCutoffToggle, 1.0f);
    REACHES(State() == 3, 10000);

    Phase("airborne, cut off and relit hot");
    OnGround(false);
    Airspeed(330.0);
    Command(kEngineSwitch, 0.5f);
    Command(kCutoffToggle, 1.0f);
    REACHES(N() < 25.0, 10000);
    Command(kCutoffToggle, 1.0f);
    // The relight aims at the exhaust temperature of that moment plus 375 plus 150, so anything
    // above 175 at light-off gives a target beyond 700.
    REACHES(ref.engine.exhaust_temperature > 700.0, 10000);
    Step(10000);
    EXPECT_TRUE(seen_.air_start);
    EXPECT_TRUE(seen_.flags_0_4_17);
}

TEST_F(EngineReference, IdleAcrossTemperaturesAndAltitudes) {
    Fuel(1300.0);
    // No fuel is burnt during the sweep, so its length cannot end in a shut-down for lack of fuel.
    UnlimitedFuel(true);
    OnGround(true);
    Airspeed(0.0);
    SetAtmosphere(0.0, 288.15);
    Start(Start::GroundHot);
    // 762 m and 1524 m are 2500 and 5000 ft, the corners of the altitude terms of idle. In the
    // list below, 248.15 K and 328.15 K are the corners of its temperature term, with values
    // beyond each.
    const double altitudes_m[] = {-300.0, 0.0, 300.0, 762.0, 1200.0, 1524.0, 2500.0};
    const double temperatures_k[] = {223.15, 248.15, 273.15, 288.15, 318.15, 328.15, 340.0};
    for (double h : altitudes_m) {
        for (double t : temperatures_k) {
            SetAtmosphere(h, t);
            Step(400);
        }
    }
    UnlimitedFuel(false);
    Step(100);

    Phase("a client that is not the master takes the master's throttle");
    SetAtmosphere(0.0, 288.15);
    standin::SetFmMaster(false);
    standin::SetExternalArg(1003, 0.65f);
    ref.fm_master = false;
    ref.outside_throttle = 0.65f;
    Step();
    Command(kThrottleAxis, -1.0f);  // ignored here
    Step(3000);
    standin::SetFmMaster(true);
    ref.fm_master = true;
    Step();
    // Axis 0.3 gives throttle 35. Until this command the client, now master again, keeps the 65 it
    // took over.
    Command(kThrottleAxis, 0.3f);
    Step(3000);
}

}  // namespace

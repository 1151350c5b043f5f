/*
 * Simulates a DC bus fed by a generator or by two batteries, and reports its voltages to the host
 * and to Global_Params. UpdateElectrical first settles the bus from the stored generator flag,
 * charging or draining the batteries on the way, and then decides the generator flag from engine
 * speed and switch. That order makes the bus lag the generator by one update. Start and
 * SetElectricalHotState set up the switches and flags that the next update begins from.
 */
#include "systems/electrical.h"

#include "host_link/global_params.h"
#include "numeric/clamp.h"

namespace kestrum {

namespace {

constexpr double kGeneratorVoltage = 28.0;
constexpr double kGeneratorOnlineSpeed = 0.45;   // engine speed / 100
constexpr double kEmptyBatteryVoltage = 21.0;    // also the bus's powered threshold
constexpr double kBatteryVoltageSpan = 3.5;      // V from empty to full
constexpr double kFullBatteryVoltage = 24.5;
constexpr double kChargeRatePercentPerS = 0.417;     // empty to full in about 240 s
constexpr double kDischargeRatePercentPerS = 0.1389; // full to empty in 720 s
// 24.5 V puts the needle at 0.4375 and 28 V at 0.875; a dead bus at 0 V gives -2.625.
constexpr float kVoltmeterScalePerV = 0.125f;

// Linear in charge: 50 % gives 21 + 3.5 * 0.5 = 22.75 V.
double BatteryVoltage(double charge_percent) {
    return Clamp(kEmptyBatteryVoltage + kBatteryVoltageSpan * charge_percent / 100.0,
                 kEmptyBatteryVoltage, kFullBatteryVoltage);
}

// Changes charge and voltage together so that the two stay consistent; a negative delta
// discharges.
void ChangeCharge(double& charge, double& voltage, double delta_percent) {
    charge = Clamp(charge + delta_percent, 0.0, 100.0);
    voltage = BatteryVoltage(charge);
}

}  // namespace

Electrical::Electrical() : host(BindHostServices()) {
    ess_serv_bus_handle = RequestHandle(host, "ESS_SERV_BUS");
    gen_bus_handle = RequestHandle(host, "GEN_BUS");
}

void UpdateElectrical(Electrical& e, Global_Params& g, double dt, double n) {
    // The bus, from the generator state the previous update left.
    double v;
    if (e.generator_online) {
        e.bus_powered = 1;
        e.bus_voltage = kGeneratorVoltage;
        v = kGeneratorVoltage;
        const double charge = kChargeRatePercentPerS * dt;
        // A battery takes charge only while its own switch is on.
        if (e.battery1_switch) ChangeCharge(e.battery1_charge, e.battery1_voltage, charge);
        if (e.battery2_switch) ChangeCharge(e.battery2_charge, e.battery2_voltage, charge);
    } else {
        // Battery 1 carries the bus while it has charge; battery 2 only after it.
        const double discharge = -kDischargeRatePercentPerS * dt;
        if (e.battery1_switch && e.battery1_charge > 0.0) {
            ChangeCharge(e.battery1_charge, e.battery1_voltage, discharge);
            v = e.battery1_voltage;
        } else if (e.battery2_switch && e.battery2_charge > 0.0) {
            ChangeCharge(e.battery2_charge, e.battery2_voltage, discharge);
            v = e.battery2_voltage;
        } else {
            v = 0.0;
        }
        // With both switches on the bus shows the mean, though just one battery was drained above.
        // Battery 1 empty and battery 2 full gives (21 + 24.5) / 2 = 22.75 V.
        if (e.battery1_switch && e.battery2_switch)
            v = (e.battery1_voltage + e.battery2_voltage) * 0.5;
        e.bus_voltage = v;
        // The comparison is strict because an empty battery still reads 21 V; two empty ones
        // average 21 V and leave the bus unpowered.
        e.bus_powered = v > kEmptyBatteryVoltage ? 1 : 0;
    }

    // The generator; its flag decides the bus of the next update.
    const bool online = n >= kGeneratorOnlineSpeed && e.generator_switch;
    e.generator_voltage = online ? kGeneratorVoltage : 0.0;
    e.generator_online = online ? 1 : 0;

    // On the update where the generator comes on line, generator_bus is already 1 while
    // essential_bus still reflects the battery-fed bus.
    e.essential_bus = e.bus_powered;
    e.generator_bus = e.generator_online;

    g.dc_voltage_a = v;
    g.dc_voltage_b = e.generator_voltage;
    g.spare_voltage_1 = e.spare_voltage_1;
    g.spare_voltage_2 = e.spare_voltage_2;
    PublishNumber(e.calls, e.ess_serv_bus_handle, v);
    PublishNumber(e.calls, e.gen_bus_handle, e.generator_voltage);

    // Voltmeter needle: 0 at 21 V; the difference in double, the scaling in float.
    SetCockpitArg(e.calls, 304,
                  static_cast<float>(e.bus_voltage - kEmptyBatteryVoltage) * kVoltmeterScalePerV);
    g.flags[kFlagGeneratorOff] = e.generator_online ? 0 : 1;
}

// Setting generator_online here makes the next update take the generator branch. That update then
// tests the engine speed, so the generator drops off again if n is below 0.45.
void SetElectricalHotState(Electrical& e) {
    e.battery1_charge = e.battery2_charge = 100.0;
    e.battery1_switch = e.battery2_switch = e.generator_switch = 1;
    e.bus_powered = e.generator_online = e.essential_bus = e.generator_bus = 1;
    PublishNumber(e.calls, e.ess_serv_bus_handle, kGeneratorVoltage);
    PublishNumber(e.calls, e.gen_bus_handle, kGeneratorVoltage);
}

void Electrical::Start(bool systems_on) {
    if (systems_on) {
        SetElectricalHotState(*this);
        return;
    }
    // The cold start publishes nothing; the host parameters change at the next UpdateElectrical.
    battery1_charge = battery2_charge = 100.0;
    battery1_switch = battery2_switch = generator_switch = 0;
    bus_powered = generator_online = essential_bus = generator_bus = 0;
}

}  // namespace kestrum

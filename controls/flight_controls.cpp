#include "controls/flight_controls.h"

namespace kestrum {

PitchChannel::PitchChannel(const FlightState& s, ControlSurfaces& c)
    : host(BindHostServices()), state(&s), surfaces(&c) {
    indication_handle = RequestHandle(host, "ControlInd_PITCH");
}

RollChannel::RollChannel(const FlightState& s, ControlSurfaces& c)
    : host(BindHostServices()), state(&s), surfaces(&c) {
    indication_handle = RequestHandle(host, "ControlInd_ROLL");
}

YawChannel::YawChannel(const FlightState& s, ControlSurfaces& c)
    : host(BindHostServices()), state(&s), surfaces(&c) {
    indication_handle = RequestHandle(host, "ControlInd_PEDAL");
}

SpeedBrake::SpeedBrake(ControlSurfaces& c) : host(BindHostServices()), surfaces(&c) {}

Flaps::Flaps(ControlSurfaces& c) : host(BindHostServices()), surfaces(&c) {}

FlightControls::FlightControls(const LandingGear& g)
    : host(BindHostServices()),
      gear(&g),
      pitch(state, surfaces),
      roll(state, surfaces),
      yaw(state, surfaces),
      flaps(surfaces),
      speed_brake(surfaces) {}

}  // namespace kestrum

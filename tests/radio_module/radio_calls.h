// The stand-in host's radio devices in the test environment, and its log of radio member
// calls in a form tests compare and print.
#pragma once

#include <ostream>
#include <vector>

#include "standin_host/radio_standin.h"
#include "tests/radio_module/script_env.h"

namespace rt {

// Radios 0 .. 3 as devices kRadio1 + k, the intercom and the electric system; the calling
// script is radio 0's.
inline void AddStandinDevices(ScriptEnv& env) {
    for (int k = 0; k < standin::kRadioCount; ++k)
        env.SetLink(kRadio1 + k, standin::RadioLink(k));
    env.SetLink(kIntercom, standin::IntercomLink());
    env.SetLink(kElectricSystem, standin::ElectricSystemLink());
    env.SetSelf(kRadio1);
}

struct Call {
    standin::RadioMember member;
    void* object;
    void* item;
    int value;
    bool operator==(const Call& o) const {
        return member == o.member && object == o.object && item == o.item && value == o.value;
    }
};

inline std::vector<Call> TakeCalls() {
    std::vector<Call> calls;
    for (int i = 0; i < standin::RadioCallCount(); ++i) {
        const standin::RadioCall c = standin::RadioCallAt(i);
        calls.push_back(Call{c.member, c.object, c.item, c.value});
    }
    standin::ClearRadioCalls();
    return calls;
}

using standin::MemberName;

inline std::ostream& operator<<(std::ostream& os, const Call& c) {
    os << MemberName(c.member) << "(" << c.object;
    if (c.item) os << ", item " << c.item;
    return os << ", " << c.value << ")";
}

// The calls that wire radio k in one of the two orders.
inline std::vector<Call> WiringCalls(int k, bool connect, bool current_before_power) {
    using M = standin::RadioMember;
    void* radio = standin::RadioObject(k);
    void* comm = standin::Communicator(k);
    std::vector<Call> calls;
    if (connect) calls.push_back({M::ConnectElectric, radio, standin::DcBusWire(), 0});
    calls.push_back({M::GetCommunicator, radio, nullptr, 0});
    calls.push_back({M::SetOnOff, comm, nullptr, 1});
    calls.push_back({M::SetReceiverOnOff, comm, nullptr, 1});
    calls.push_back({M::SetTransmitterOnOff, comm, nullptr, 1});
    const Call current{M::SetAsCurrent, comm, nullptr, 0};
    const Call power{M::PowerSwitch, standin::RadioPowerSwitch(k), nullptr, 1};
    if (current_before_power) {
        calls.push_back(current);
        calls.push_back(power);
    } else {
        calls.push_back(power);
        calls.push_back(current);
    }
    return calls;
}

inline std::vector<Call> PttCalls(int k) {
    using M = standin::RadioMember;
    return {{M::SetAsCurrent, standin::Communicator(k), nullptr, 0},
            {M::PushToTalk, standin::IntercomObject(), nullptr, 1}};
}

template <class T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace rt

// The command dispatcher's own state: the host services it dispatches actions through and
// the arming flag.
#pragma once

#include "host_link/host_services.h"

namespace kestrum {

struct Dispatcher {
    HostServices host;
    bool arming = false;

    Dispatcher() : host(BindHostServices()) {}

    // A start: armed with the systems on.
    void Start(bool armed) { arming = armed; }
};

}  // namespace kestrum

#include "systems/electrical.h"

namespace kestrum {

Electrical::Electrical() : host(BindHostServices()) {
    ess_serv_bus_handle = RequestHandle(host, "ESS_SERV_BUS");
    gen_bus_handle = RequestHandle(host, "GEN_BUS");
}

}  // namespace kestrum

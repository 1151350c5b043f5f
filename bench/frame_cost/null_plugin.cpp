// A plug-in whose exports do nothing: what the frame-cost driver costs by itself. Its
// instructions per frame are subtracted from the real plug-in's, which leaves the plug-in's
// own cost. Every entry point of the list is defined, each returning its type's zero (so
// the force drain and the mass change answer false at once).
#define KESTRUM_DEFINES_EXPORTS
#include "host_link/host_interface.h"
#include "host_link/global_params.h"

kestrum::Global_Params G_Params = {};  // declared exported by its header

#pragma GCC diagnostic ignored "-Wunused-parameter"
#define NULL_DEFINE(result, name, params) \
    result ed_fm_##name params { return result(); }
KESTRUM_HOST_EXPORTS(NULL_DEFINE)
#undef NULL_DEFINE

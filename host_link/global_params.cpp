#include "host_link/global_params.h"

// Takes its C linkage and visibility from the declaration.
kestrum::Global_Params G_Params = {};

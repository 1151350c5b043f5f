// Stand-in WorldGeneral: the map-coordinate members the plug-in binds and never calls.
#include "platform/host_classes.h"

namespace MapCoordsSpace {
double MapCoords::Latitude() const { return 0.0; }
double MapCoords::Longitude() const { return 0.0; }
}  // namespace MapCoordsSpace

// A test executable that compiles tests/support/counting_new.cpp counts every operator new
// in its process, a loaded plug-in's included.
#pragma once

namespace kt {

// The number of operator new calls so far.
long Allocations();

}  // namespace kt

#pragma once

#include "Host/StageApi.h"

namespace Host {

class Stage;

// A way past the C interface: the C++ stage behind a handle, for code built with the stage that
// needs more than the C interface gives (the JNI entry points hand it their C++ bridge and page
// opener; tests, benchmarks and the stage-message fuzz target reach its runtime). A C++ host
// that needs no handle uses Host::Stage itself, as the runner does. nullptr for a NULL handle.
// Not part of the shared library.
Stage* StageOf(stage_t* stage);

} // namespace Host

#pragma once

#include "Host/StageApi.h"

namespace Host {

class Stage;

// The stage behind a handle, for the C++ hosts built with the stage (the runner, the JNI entry
// points, tests) to observe it; nullptr for a NULL handle. Not part of the shared library.
Stage* StageOf(stage_t* stage);

} // namespace Host

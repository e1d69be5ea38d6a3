/*
 * Fetches the certificate authority settings held as a service of the runtime.
 */
#include "Engine/Net/TrustRoots.h"

#include "Engine/Core/Runtime.h"

namespace Engine {

TrustRoots& TrustRoots::Of(Runtime& runtime) { return runtime.Service<TrustRoots>(); }

} // namespace Engine

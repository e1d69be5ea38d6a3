#include "Engine/Platform/HeapTrim.h"

#include <cstdlib> // says which C library this is

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Engine {

void TrimHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace Engine

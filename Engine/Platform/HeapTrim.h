#pragma once

namespace Engine {

// Hands the pages of freed heap blocks back to the system. The C library keeps them for later
// allocations, and after each avatar reload they had left the resident memory megabytes
// higher. Takes milliseconds on a large heap and holds each allocation arena's lock meanwhile:
// call it on a worker, after a burst of work has freed what it used. Thread-safe.
void TrimHeap();

} // namespace Engine

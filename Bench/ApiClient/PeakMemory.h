#pragma once

namespace ApiClientBench {

// In a child process: one download with decryption of the stand-in's file at `base`; prints the
// rise of the peak resident size ("peak_rise_bytes N") and returns the exit status.
int RunPeakMemoryChild(const char* base);

} // namespace ApiClientBench

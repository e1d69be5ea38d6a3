#pragma once

// Private to the renderer: GL types and the checked-call macros. Never include from a public
// header.

#include <GLES3/gl3.h>

namespace Engine::Detail {

// Drains glGetError and logs each error with the call and its site. Returns true when clean.
bool CheckGlErrors(const char* call, const char* file, int line);

template <class T> T CheckedGl(T value, const char* call, const char* file, int line) {
    CheckGlErrors(call, file, line);
    return value;
}

} // namespace Engine::Detail

// Every GL call site goes through GL_CALL (no result) or GL_RESULT (returns a value). Debug
// builds check glGetError after each call; release builds call GL directly.
#ifndef NDEBUG
#define GL_CALL(call)                                                                                                  \
    do {                                                                                                               \
        call;                                                                                                          \
        ::Engine::Detail::CheckGlErrors(#call, __FILE__, __LINE__);                                                    \
    } while (0)
#define GL_RESULT(call) ::Engine::Detail::CheckedGl((call), #call, __FILE__, __LINE__)
#else
#define GL_CALL(call)                                                                                                  \
    do {                                                                                                               \
        call;                                                                                                          \
    } while (0)
#define GL_RESULT(call) (call)
#endif

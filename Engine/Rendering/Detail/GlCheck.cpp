/*
 * Turns pending GL errors into log lines with the code, the call's text and its source position.
 */
#include "Engine/Rendering/Detail/Gl.h"

#include "Engine/Core/Log.h"

#include <cstdio>
#include <string>

namespace Engine::Detail {

namespace {
const char* ErrorName(GLenum error) {
    switch (error) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return "unknown GL error";
    }
}
} // namespace

// Each glGetError takes one recorded error and clears it, hence the loop. An error raised earlier
// by an unchecked call is reported here too, under this call's name.
bool CheckGlErrors(const char* call, const char* file, int line) {
    bool clean = true;
    // A lost context can report errors forever; a few per call are enough.
    for (int i = 0; i < 8; ++i) {
        GLenum error = glGetError();
        if (error == GL_NO_ERROR) break;
        clean = false;
        char code[16];
        // GL_INVALID_OPERATION prints as 0x0502; even a full 32-bit value takes ten characters and
        // the terminator, so 16 are enough.
        std::snprintf(code, sizeof code, "0x%04X", error);
        Log::Error(std::string("GL error ") + code + " " + ErrorName(error) + " at " + file + ":" +
                   std::to_string(line) + ": " + call);
    }
    return clean;
}

} // namespace Engine::Detail

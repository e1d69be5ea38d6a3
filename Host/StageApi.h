#pragma once

// The C interface a host links against. One stage per handle. Every function except
// stage_send_message belongs to the thread that created the stage.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct stage stage_t;

typedef struct stage_config {
    const char* assets_dir; /* NULL: the Assets folder the stage was built with */
    const char* scene_file; /* NULL: <assets_dir>/Scenes/Stage.json */
    uint32_t seed;          /* the engine random generator's seed */
    int headless_graphics;  /* non-zero: render into off-screen targets only */
} stage_config;

/* Fills in the defaults. */
void stage_config_init(stage_config* config);

/* NULL config: the defaults. Returns NULL when the stage cannot be made (the reason is logged). */
stage_t* stage_create(const stage_config* config);

/* Thread-safe: the message runs at the start of the next frame. A NULL text is an empty text.
   Returns 0, or -1 for a NULL stage, object name or method. */
int stage_send_message(stage_t* stage, const char* object_name, const char* method, const char* text);

/* Runs one frame advancing the frame clock by delta_seconds (>= 0). Returns 0, or -1. */
int stage_run_frame(stage_t* stage, float delta_seconds);

void stage_destroy(stage_t* stage);

#ifdef __cplusplus
}

namespace Host {
class Stage;
// The stage behind a handle, for the C++ hosts (the runner, the JNI entry points) to set the
// bridge and observe frames; nullptr for a NULL handle.
Stage* StageOf(stage_t* stage);
} // namespace Host
#endif

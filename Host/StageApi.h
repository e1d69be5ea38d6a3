#pragma once

/* The C interface a host links against (libdorozarstage.so). One stage per handle. Every
   function taking a stage belongs to the thread that created it, except stage_send_message,
   which any thread may call. Strings are UTF-8. Nothing unwinds into the caller: failures
   return -1 or NULL and the reason goes to the log. */

#include <stdint.h>

#define STAGE_VERSION_MAJOR 1
#define STAGE_VERSION_MINOR 0
#define STAGE_VERSION_PATCH 0
#define STAGE_VERSION "1.0.0"

#if defined(__GNUC__)
#define STAGE_API __attribute__((visibility("default")))
#else
#define STAGE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct stage stage_t;

typedef struct stage_config {
    const char* assets_dir;     /* the folder holding the stage's assets; required */
    const char* scene_file;     /* NULL: <assets_dir>/Scenes/Stage.json */
    uint32_t seed;              /* the engine random generator's seed */
    int headless_graphics;      /* non-zero: a GL context of the stage's own; 0: the one current on this thread */
    int display_width;          /* the device's display in pixels; 0 x 0: it follows the */
    int display_height;         /*   first resolution the stage is asked for */
    const char* ca_bundle_file; /* PEM file of the CA certificates TLS peers are verified against */
    const char* ca_bundle_pem;  /* the same as PEM text (taken first); both NULL: the system store */
} stage_config;

/* Fills in the defaults: no assets folder, seed 1, a headless context, no display, the system store. */
STAGE_API void stage_config_init(stage_config* config);

/* Returns NULL when the stage cannot be made (the reason is logged), or for a NULL config. */
STAGE_API stage_t* stage_create(const stage_config* config);

/* The sixteen host bridge calls, each on the thread that runs the frame. A NULL pointer means
   the host does not want that call. Strings are valid for the duration of the call only. */
typedef struct stage_bridge {
    void (*onStart)(void* user);
    void (*onChangedFullscreen)(void* user, int isFullScreen);
    /* texture: the GL name of a GL_TEXTURE_2D, RGBA8, rows bottom first (see the README) */
    void (*onUpdateFrame)(void* user, int32_t width, int32_t height, uint32_t texture);
    void (*onVrmLoadedFromPath)(void* user, const char* path);
    void (*onFailedToLoadVrmFromPath)(void* user, const char* path);
    void (*onEncryptedVrmLoadedFromPath)(void* user, const char* path);
    void (*onFailedToLoadEncryptedVrmFromPath)(void* user, const char* path);
    void (*onStartAnimation)(void* user, const char* motionName);
    void (*onRequestLoadRefreshToken)(void* user);
    void (*onRequestStoreRefreshToken)(void* user, const char* refreshToken);
    void (*onRequestDeleteRefreshToken)(void* user);
    void (*onFailedToCoordinateWithVarnelo)(void* user);
    void (*onReceiveUserProfileFromOmbra)(void* user, const char* profileJson);
    void (*onReceivedItems)(void* user, const char* itemsJson);
    void (*onVrmLoaded)(void* user, const char* fileId);
    void (*onFailedToLoadVrm)(void* user, const char* fileId);
} stage_bridge;

/* The calls are copied; NULL calls: none wanted. user is passed to every call. Returns 0, or -1. */
STAGE_API int stage_set_bridge(stage_t* stage, const stage_bridge* calls, void* user);

/* The device's display changed (rotation, another screen). Returns 0, or -1 for a size below 1. */
STAGE_API int stage_set_display(stage_t* stage, int width, int height);

/* How the sign-in page is shown: fn(user, url) on the thread that runs the frame. NULL: the
   platform's way (xdg-open on desktop Linux; none elsewhere). Returns 0, or -1. */
typedef void (*stage_url_opener_fn)(void* user, const char* url);
STAGE_API int stage_set_url_opener(stage_t* stage, stage_url_opener_fn fn, void* user);

/* Thread-safe: the message runs at the start of the next frame. A NULL text is an empty text.
   Returns 0, or -1 for a NULL stage, object name or method. */
STAGE_API int stage_send_message(stage_t* stage, const char* object_name, const char* method, const char* text);

/* Runs one frame advancing the frame clock by delta_seconds (>= 0). Returns 0, or -1. */
STAGE_API int stage_run_frame(stage_t* stage, float delta_seconds);

STAGE_API void stage_destroy(stage_t* stage);

/* Log levels as the log handler receives them. */
enum { STAGE_LOG_INFORMATION = 0, STAGE_LOG_WARNING = 1, STAGE_LOG_ERROR = 2, STAGE_LOG_EXCEPTION = 3 };

/* Receives every log entry of every stage in the process (the log is one per process), on the
   thread that wrote it, which may be a worker thread: fn must be thread-safe. Entries written
   before the first handler was set (the making of the stage, say) are delivered to it first.
   NULL: the default again (the system log on Android, standard error elsewhere). */
typedef void (*stage_log_fn)(void* user, int level, const char* text);
STAGE_API void stage_set_log_handler(stage_log_fn fn, void* user);

/* STAGE_VERSION of the library actually loaded. */
STAGE_API const char* stage_version(void);

#ifdef __cplusplus
}
#endif

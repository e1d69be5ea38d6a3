#include "Host/StageApi.h"

#include "Engine/Core/Log.h"
#include "Host/Stage.h"

#include <cmath>
#include <memory>
#include <string>

struct stage {
    std::unique_ptr<Host::Stage> impl;
};

namespace {
template <class Fn> int Guarded(const char* what, Fn&& fn) {
    // Nothing may unwind into a C caller.
    try {
        return fn();
    } catch (const std::exception& e) {
        Engine::Log::Exception(std::string(what) + ": " + e.what());
    } catch (...) {
        Engine::Log::Exception(std::string(what) + ": unknown error");
    }
    return -1;
}
} // namespace

extern "C" {

void stage_config_init(stage_config* config) {
    if (!config) return;
    config->assets_dir = nullptr;
    config->scene_file = nullptr;
    config->seed = Host::StageOptions{}.seed;
    config->headless_graphics = Host::StageOptions{}.headlessGraphics ? 1 : 0;
}

stage_t* stage_create(const stage_config* config) {
    stage_config defaults;
    stage_config_init(&defaults);
    const stage_config& c = config ? *config : defaults;
    std::unique_ptr<stage> handle;
    Guarded("stage_create", [&] {
        Host::StageOptions options;
        if (c.assets_dir) options.assetsDir = c.assets_dir;
        if (c.scene_file) options.sceneFile = c.scene_file;
        options.seed = c.seed;
        options.headlessGraphics = c.headless_graphics != 0;
        handle = std::make_unique<stage>(stage{std::make_unique<Host::Stage>(std::move(options))});
        return 0;
    });
    return handle.release();
}

int stage_send_message(stage_t* s, const char* object_name, const char* method, const char* text) {
    if (!s || !object_name || !method) return -1;
    return Guarded("stage_send_message", [&] {
        s->impl->QueueMessage(object_name, method, text ? text : "");
        return 0;
    });
}

int stage_run_frame(stage_t* s, float delta_seconds) {
    if (!s || !(delta_seconds >= 0.0f) || !std::isfinite(delta_seconds)) return -1;
    return Guarded("stage_run_frame", [&] {
        s->impl->RunFrame(delta_seconds);
        return 0;
    });
}

void stage_destroy(stage_t* s) {
    Guarded("stage_destroy", [&] {
        delete s;
        return 0;
    });
}

} // extern "C"

namespace Host {
Stage* StageOf(stage_t* s) { return s ? s->impl.get() : nullptr; }
} // namespace Host

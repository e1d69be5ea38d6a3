/*
 * Puts a C surface over Host::Stage, with a handle that owns one stage and its bridge.
 * stage_create turns the config into StageOptions, builds both parts and gives the raw handle to
 * the host, which must hand it back to stage_destroy. Calls that run inside Guarded have their
 * exceptions logged and turned into -1. The log handler is shared by the process and needs no
 * handle.
 */
#include "Host/StageApi.h"

#include "Engine/Core/Log.h"
#include "Engine/Platform/SystemBrowser.h"
#include "Engine/Rendering/HostGlStateScope.h"
#include "Engine/Screen/Screen.h"
#include "Host/CBridge.h"
#include "Host/HostLog.h"
#include "Host/Stage.h"
#include "Host/StageHandle.h"

#include <cmath>
#include <memory>
#include <string>

struct stage {
    // Before the stage, so that it outlives the stage's last reports.
    std::unique_ptr<Host::CBridge> bridge;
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

Host::StageOptions OptionsFrom(const stage_config& c) {
    if (!c.assets_dir || !*c.assets_dir) throw std::invalid_argument("no assets folder given (assets_dir)");
    // Zero is accepted only for both sides together: 0 x 0 passes, 0 x 600 and -1 x 600 do not.
    if (c.display_width < 0 || c.display_height < 0 || (c.display_width == 0) != (c.display_height == 0))
        throw std::invalid_argument("the display must be a size of at least 1 x 1, or 0 x 0 for none");
    Host::StageOptions options;
    options.assetsDir = c.assets_dir;
    // A null pointer keeps the default from StageOptions; assigning it to a string would be
    // undefined.
    if (c.scene_file) options.sceneFile = c.scene_file;
    options.seed = c.seed;
    options.headlessGraphics = c.headless_graphics != 0;
    options.displayWidth = c.display_width;
    options.displayHeight = c.display_height;
    if (c.ca_bundle_file) options.caBundleFile = c.ca_bundle_file;
    if (c.ca_bundle_pem) options.caBundlePem = c.ca_bundle_pem;
    return options;
}

} // namespace

extern "C" {

void stage_config_init(stage_config* config) {
    if (!config) return;
    *config = stage_config{};
    // Zeroing the struct leaves seed 0, so the default is read from StageOptions and stays the
    // same in both interfaces.
    config->seed = Host::StageOptions{}.seed;
    config->headless_graphics = 1;
}

stage_t* stage_create(const stage_config* config) {
    // From here on no entry is lost, whenever the host sets its handler.
    Host::HostLog::Instance();
    // Filled only once everything else in the guard has succeeded, so an earlier throw leaves it
    // empty and the caller gets NULL.
    std::unique_ptr<stage> handle;
    Guarded("stage_create", [&] {
        if (!config) throw std::invalid_argument("no config");
        Host::StageOptions options = OptionsFrom(*config);
        auto made = std::make_unique<stage>();
        made->bridge = std::make_unique<Host::CBridge>();
        // Making the stage in the host's context leaves the host's state as it was, too.
        Engine::HostGlStateScope keep(!options.headlessGraphics);
        made->impl = std::make_unique<Host::Stage>(std::move(options), made->bridge.get());
        // The scope opens before the device exists, so it starts from a flag and receives the
        // device, which may be null, afterwards.
        keep.SetDevice(made->impl->Graphics());
        handle = std::move(made);
        return 0;
    });
    return handle.release();
}

int stage_set_bridge(stage_t* s, const stage_bridge* calls, void* user) {
    if (!s) return -1;
    s->bridge->Set(calls, user);
    s->impl->SetHostInterop(s->bridge.get());
    return 0;
}

int stage_set_display(stage_t* s, int width, int height) {
    if (!s || width < 1 || height < 1) return -1;
    return Guarded("stage_set_display", [&] {
        Engine::Screen::Of(s->impl->GetRuntime()).SetDisplayResolution(width, height);
        return 0;
    });
}

int stage_set_url_opener(stage_t* s, stage_url_opener_fn fn, void* user) {
    if (!s) return -1;
    return Guarded("stage_set_url_opener", [&] {
        Engine::SystemBrowser::Opener opener;
        // user is captured as a bare pointer and must stay valid for as long as this opener can be
        // called.
        if (fn) opener = [fn, user](const std::string& url) { fn(user, url.c_str()); };
        Engine::SystemBrowser::Of(s->impl->GetRuntime()).SetOpener(std::move(opener));
        return 0;
    });
}

int stage_send_message(stage_t* s, const char* object_name, const char* method, const char* text) {
    if (!s || !object_name || !method) return -1;
    return Guarded("stage_send_message", [&] {
        s->impl->QueueMessage(object_name, method, text ? text : "");
        return 0;
    });
}

int stage_run_frame(stage_t* s, float delta_seconds) {
    // The negated comparison also catches NaN, and isfinite rejects infinity; a step of 0 is
    // accepted.
    if (!s || !(delta_seconds >= 0.0f) || !std::isfinite(delta_seconds)) return -1;
    return Guarded("stage_run_frame", [&] {
        s->impl->RunFrame(delta_seconds);
        return 0;
    });
}

void stage_destroy(stage_t* s) {
    Guarded("stage_destroy", [&] {
        // A null handle deletes nothing. Otherwise impl goes first and the bridge after it, in
        // reverse order of declaration.
        delete s;
        return 0;
    });
}

void stage_set_log_handler(stage_log_fn fn, void* user) { Host::HostLog::Instance().SetHandler(fn, user); }

const char* stage_version(void) { return STAGE_VERSION; }

} // extern "C"

namespace Host {
Stage* StageOf(stage_t* s) { return s ? s->impl.get() : nullptr; }
} // namespace Host

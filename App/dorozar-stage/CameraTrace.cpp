/*
 * Reports one camera's pose and field of view for each frame. Attach picks the camera once, and
 * FrameLine reads it through a Ref, writing null when the Ref holds none.
 */
#include "CameraTrace.h"

#include "Engine/Core/Transform.h"
#include "Engine/Rendering/Camera.h"
#include "Host/Stage.h"
#include "JsonNumbers.h"
#include "Scripts/MainCameraScript.h"

void CameraTrace::Attach(Host::Stage& stage) {
    auto& runtime = stage.GetRuntime();
    auto* script = runtime.FindComponent<MainCameraScript>();
    // The camera found through MainCameraScript wins; if the script is there without one, the
    // result is null and no other camera is tried.
    camera_ = script ? script->GetComponent<Engine::Camera>() : runtime.FindComponent<Engine::Camera>();
}

std::string CameraTrace::FrameLine(std::int64_t frame) {
    nlohmann::ordered_json line;
    line["frame"] = frame;
    if (const Engine::Camera* camera = camera_.Get()) {
        nlohmann::ordered_json value;
        value["position"] = Vector3Json(camera->GetTransform().Position());
        value["rotation"] = QuaternionJson(camera->GetTransform().Rotation());
        value["fov"] = FloatJson(camera->FieldOfView());
        line["camera"] = std::move(value);
    } else {
        line["camera"] = nullptr;
    }
    return line.dump();
}

/*
 * Saves the stage camera's picture as PNG files. Prepare makes the directory and has to succeed
 * before Write is of use. Write then checks in turn the frame number, the handed-over texture and
 * the pixels, and leaves the frame out when one of them does not fit.
 */
#include "FrameWriter.h"

#include "Engine/Core/Log.h"
#include "Engine/Rendering/GraphicsDevice.h"
#include "Engine/Rendering/Image.h"
#include "Engine/Rendering/ReadPixels.h"
#include "Engine/Rendering/RenderTexture.h"
#include "Host/Stage.h"
#include "Scripts/MainCameraScript.h"

#include <cstdio>
#include <system_error>

FrameWriter::FrameWriter(std::filesystem::path directory, std::int64_t every)
    : directory_(std::move(directory)), every_(every) {}

bool FrameWriter::Prepare(std::string& error) {
    std::error_code failure;
    std::filesystem::create_directories(directory_, failure);
    // A directory that already exists is no error to create_directories, so an existing one is
    // used as it is.
    if (failure || !std::filesystem::is_directory(directory_)) {
        error = "cannot make the directory " + directory_.string() + (failure ? ": " + failure.message() : "");
        return false;
    }
    return true;
}

std::string FrameWriter::FileName(std::int64_t frame) {
    // The longest 64-bit number takes 20 characters, so the name needs 31 bytes at most; past
    // 999999 it grows beyond six digits.
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(frame));
    return name;
}

void FrameWriter::Write(Host::Stage& stage, std::int64_t frame, const HandOverTap::HandOver& handOver) {
    // every_ must not be zero; with 3, frames 3, 6 and 9 are written.
    if (frame % every_ != 0) return;
    auto* script = stage.GetRuntime().FindComponent<MainCameraScript>();
    const auto target = script ? script->RenderTarget() : nullptr;
    // The host was given a texture name; read back only if it is the one the camera renders into.
    if (!target || target->NativeHandle() != handOver.textureHandle) {
        Engine::Log::Error("frame " + std::to_string(frame) + ": the handed-over texture " +
                           std::to_string(handOver.textureHandle) + " is not the stage camera's target");
        return;
    }
    if (auto* device = stage.Graphics()) device->MakeCurrent();
    const auto pixels = Engine::ReadPixels(*target);
    if (pixels.empty()) {
        Engine::Log::Error("frame " + std::to_string(frame) + ": the camera's target cannot be read back");
        return;
    }
    try {
        Engine::WritePng(directory_ / FileName(frame), target->Width(), target->Height(), pixels);
    } catch (const Engine::ImageError& e) {
        Engine::Log::Error("frame " + std::to_string(frame) + ": " + e.what());
    }
}

#pragma once

#include "Engine/Core/WaitCondition.h"

#include <memory>
#include <string>

namespace Engine {

class Texture2D;

// Loads a texture from a URL without blocking the frame: the file is read and decoded (PNG,
// JPEG) on a worker thread, the GL texture is made on the main thread in a later frame.
// A routine waits for it with `co_await request;`.
//
// Only "file://" URLs are served; the path is the rest of the URL as given (no unescaping), so
// an absolute path gives three slashes. The texture has mipmaps, trilinear filtering and clamped
// edges, and keeps the file's colours as stored.
class TextureRequest : public IWaitCondition {
public:
    // Starts the load on the current runtime (the one running a frame on this thread).
    static std::shared_ptr<TextureRequest> Get(std::string url);

    bool KeepWaiting() const override { return !done_; }
    bool IsDone() const { return done_; }
    const std::string& Url() const { return url_; }
    // The texture once done; nullptr while pending and on failure.
    const std::shared_ptr<Texture2D>& Texture() const { return texture_; }
    // Why the load failed (missing file, undecodable data, bad URL); empty otherwise.
    const std::string& Error() const { return error_; }

    explicit TextureRequest(std::string url) : url_(std::move(url)) {}

private:
    void Fail(std::string error);

    std::string url_;
    bool done_ = false;
    std::shared_ptr<Texture2D> texture_;
    std::string error_;
};

} // namespace Engine

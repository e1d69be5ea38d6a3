/*
 * Loads a picture in two hops: Get checks the URL and hands the path to a worker, which reads and
 * decodes the file, then an action posted back to the runtime makes the texture. The closures
 * share ownership of the request, so it outlives a caller that drops it early. Without a runtime
 * or with another scheme the request comes back already failed, so a caller may see it done at
 * once.
 */
#include "Engine/Rendering/TextureRequest.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Platform/WorkerPool.h"
#include "Engine/Rendering/GraphicsDevice.h"
#include "Engine/Rendering/Image.h"
#include "Engine/Rendering/Texture2D.h"

namespace Engine {

namespace {
constexpr std::string_view FileScheme = "file://";
}

void TextureRequest::Fail(std::string error) {
    error_ = std::move(error);
    // A texture assigned just before a later step threw is dropped here, so a failed request
    // carries only its error.
    texture_.reset();
    done_ = true;
}

std::shared_ptr<TextureRequest> TextureRequest::Get(std::string url) {
    auto request = std::make_shared<TextureRequest>(std::move(url));
    // Reads the request's own copy, because the parameter has been moved from.
    const std::string& u = request->url_;
    Runtime* runtime = Runtime::Current();
    if (!runtime) {
        request->Fail("no runtime to load " + u + " on");
        return request;
    }
    if (u.compare(0, FileScheme.size(), FileScheme) != 0) {
        request->Fail("unsupported URL (only file:// is served): " + u);
        return request;
    }
    std::string path = u.substr(FileScheme.size());
    // The worker never touches the request: the result travels in the posted action. The pool
    // belongs to the runtime and is joined before the runtime's queues go away.
    runtime->Service<WorkerPool>().Submit([runtime, request, path = std::move(path)]() mutable {
        std::shared_ptr<Image> image;
        std::string error;
        // A failed read leaves the image null, which the posted action takes as the sign of
        // failure.
        try {
            image = std::make_shared<Image>(ReadImageFile(path));
        } catch (const std::exception& e) {
            error = e.what();
        }
        // Moved, not copied: the request (and its GL texture) must die on the main thread.
        runtime->Post([request = std::move(request), image = std::move(image), error = std::move(error)] {
            if (!image) {
                request->Fail(error);
                return;
            }
            if (!GraphicsDevice::Current()) {
                request->Fail("no graphics device to make the texture of " + request->url_ + " on");
                return;
            }
            try {
                TextureOptions options;
                options.mipmaps = true;
                options.filter = FilterMode::Trilinear;
                options.wrap = TextureWrapMode::Clamp;
                request->texture_ = std::make_shared<Texture2D>(image->width, image->height, image->rgba, options);
                request->texture_->SetName(request->url_);
                request->done_ = true;
            } catch (const std::exception& e) {
                request->Fail(e.what());
            }
        });
    });
    return request;
}

} // namespace Engine

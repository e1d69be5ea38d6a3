/*
 * Paints a canvas by walking its object tree depth first. An object's images are drawn before its
 * children and depth testing is off, so descendants and later siblings land on top. Draw keeps the
 * target size and settings in members for the walk, and Visit hands each child the rectangle its
 * parent resolved to.
 */
#include "Engine/Rendering/Detail/UiRenderer.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/RectTransform.h"
#include "Engine/Rendering/Sprite.h"
#include "Engine/Rendering/Texture.h"
#include "Engine/Rendering/UiCanvas.h"
#include "Engine/Rendering/UiImage.h"

#include <algorithm>

namespace Engine::Detail {

void UiRenderer::Draw(const UiCanvas& canvas, int width, int height, const FrameSettings& settings) {
    settings_ = &settings;
    width_ = width;
    height_ = height;
    // Makes the first image of this call set the shared GL state again, as it may have changed
    // since the last one.
    begun_ = false;
    Visit(canvas.Owner(), Rect{0, 0, static_cast<float>(width), static_cast<float>(height)}, true);
}

void UiRenderer::Visit(const SceneObject& object, const Rect& parent, bool isRoot) {
    // An inactive object hides its whole subtree, since the children are visited further down.
    if (!object.ActiveSelf()) return;
    Rect rect = parent;
    // The canvas's own rectangle is the whole picture.
    if (!isRoot)
        if (auto* layout = object.GetComponent<RectTransform>()) rect = layout->ComputeRect(parent);

    for (const auto& component : object.Components()) {
        auto* image = dynamic_cast<const UiImage*>(component.get());
        if (!image || !image->Enabled() || image->IsDestroyRequested() || !image->GetSprite()) continue;
        const Sprite& sprite = *image->GetSprite();
        const Texture* texture = sprite.GetTexture().get();
        if (!texture || texture->GlName() == 0) continue;

        Rect r = rect;
        if (image->PreserveAspect() && sprite.GetRect().width > 0 && sprite.GetRect().height > 0) {
            // The smaller ratio fits the sprite inside the rectangle, centred: 50 by 50 in 200 by
            // 100 scales by 2 and starts 50 from the left.
            float scale = std::min(rect.width / sprite.GetRect().width, rect.height / sprite.GetRect().height);
            float w = sprite.GetRect().width * scale, h = sprite.GetRect().height * scale;
            r = {rect.x + (rect.width - w) * 0.5f, rect.y + (rect.height - h) * 0.5f, w, h};
        }

        const ShaderProgram& program = core_.shaders->Get({ProgramKind::UiImage});
        GlState& state = core_.state;
        // Runs at the first image that passes the checks above; later ones rely on the program,
        // blending and target size staying set.
        if (!begun_) {
            begun_ = true;
            state.UseProgram(program.Name());
            state.SetBlend(BlendState::Alpha);
            state.SetDepth(false, false);
            state.SetCull(CullState::Off);
            state.BindVertexArray(core_.UnitQuadVertexArray());
            GL_CALL(glUniform2f(program.Location(Uniform::TargetSize), static_cast<float>(width_),
                                static_cast<float>(height_)));
        }
        Vector4 uv = sprite.UvRect();
        const Vector4& color = image->Color();
        GL_CALL(glUniform4f(program.Location(Uniform::Rect), r.x, r.y, r.width, r.height));
        GL_CALL(glUniform4f(program.Location(Uniform::UvRect), uv.x, uv.y, uv.z, uv.w));
        GL_CALL(glUniform4f(program.Location(Uniform::Color), color.r, color.g, color.b, color.a));
        BindTexture(core_, UnitMain, texture, *settings_);
        GL_CALL(glDrawArrays(GL_TRIANGLE_STRIP, 0, 4));
    }
    // Children are laid out against the full rect, not the aspect-fitted r of an image.
    for (const Transform* child : object.GetTransform().Children()) Visit(child->Owner(), rect, false);
}

} // namespace Engine::Detail

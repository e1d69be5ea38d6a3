#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Rendering/Bounds.h"

#include <memory>
#include <vector>

namespace Engine {

class Material;
class Mesh;

// Draws a mesh with one material per submesh (a submesh past the last slot uses the last
// material). Renderers draw only while enabled and on an active object.
class Renderer : public Component {
public:
    explicit Renderer(SceneObject& owner);
    ~Renderer() override;

    const std::shared_ptr<Mesh>& GetMesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<Mesh> mesh);
    const std::vector<std::shared_ptr<Material>>& Materials() const { return materials_; }
    void SetMaterials(std::vector<std::shared_ptr<Material>> materials) { materials_ = std::move(materials); }
    void SetMaterial(std::shared_ptr<Material> material) { materials_ = {std::move(material)}; }
    Material* MaterialFor(int subMesh) const;

    // World-space box of what the renderer draws.
    virtual Engine::Bounds Bounds() const;

protected:
    virtual void MeshChanged() {}

private:
    std::shared_ptr<Mesh> mesh_;
    std::vector<std::shared_ptr<Material>> materials_;
};

} // namespace Engine

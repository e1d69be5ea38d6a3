/*
 * Turns an avatar model into the bytes of a binary glTF file with VRM extensions. WriteGlb fills
 * one tinygltf model in steps whose order matters, because later steps assume the indices of
 * earlier ones: bone i is node i + 1, and texture i belongs to material i. Mesh, image and
 * inverse-bind data go through Packer into buffer 0, which returns view or accessor indices. Once
 * tinygltf has written the container, WithExtensions adds the VRM objects to its JSON chunk and
 * rebuilds the header around the unchanged binary chunk. The format decides facing, colour space
 * and extension set.
 */
#include "GlbWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include <tiny_gltf.h>

#include "Tidy.h"
#include "Vrm1Extension.h"
#include "VrmExtension.h"

namespace SampleAvatar {

namespace {

// Node 0 is the root that AddNodes pushes first, so bone i is node i + 1. Joints, parents and the
// extension builders rely on this offset.
constexpr int firstBoneNode = 1;

// Copies the bytes in host order, so this and AppendLe32 presume a little-endian host. The caller
// must make sure that four bytes exist at the offset.
uint32_t ReadLe32(const std::string& bytes, size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

void AppendLe32(std::string& out, uint32_t v) {
    char b[4];
    std::memcpy(b, &v, sizeof v);
    out.append(b, 4);
}

// tinygltf writes empty arrays and objects inside extension values as null, while VRM files
// carry them as [] and {}. So the extension objects go into the finished JSON chunk afterwards.
std::string WithExtensions(const std::string& glb, const nlohmann::json& root,
                           const std::vector<nlohmann::json>& materials) {
    // A GLB starts with a 12-byte header, then the JSON chunk's length at 12, its type at 16 and
    // its text at 20.
    const uint32_t jsonLength = ReadLe32(glb, 12);
    auto document = nlohmann::json::parse(glb.begin() + 20, glb.begin() + 20 + jsonLength);
    // Indexing a missing key creates it, so "extensions" need not exist beforehand. The material
    // list runs parallel to the glTF materials; an empty entry leaves its material without
    // extensions, and the 0.x path passes no list.
    for (const auto& [name, value] : root.items()) document["extensions"][name] = value;
    for (size_t i = 0; i < materials.size(); ++i)
        if (!materials[i].empty()) document["materials"][i]["extensions"] = materials[i];
    std::string text = document.dump();
    // Chunks must end on a 4-byte boundary, and JSON is padded with spaces so that it still
    // parses: 1001 characters become 1004.
    text.resize((text.size() + 3) & ~size_t{3}, ' ');
    // The remainder holds the binary chunk together with its own 8-byte length and type, so it can
    // be appended as it is.
    const std::string binChunk = glb.substr(20 + jsonLength);
    std::string out;
    AppendLe32(out, 0x46546C67u); // "glTF"
    AppendLe32(out, 2);
    // The total counts the 12-byte header and the 8-byte JSON chunk header, hence 20. It has to be
    // computed from the padded text, as the inserted extensions changed the length.
    AppendLe32(out, static_cast<uint32_t>(20 + text.size() + binChunk.size()));
    AppendLe32(out, static_cast<uint32_t>(text.size()));
    AppendLe32(out, 0x4E4F534Au); // "JSON"
    out += text;
    out += binChunk;
    return out;
}

tinygltf::Value StringArray(const std::vector<std::string>& strings) {
    tinygltf::Value::Array a;
    for (const auto& s : strings) a.emplace_back(s);
    return tinygltf::Value(std::move(a));
}

// Appends data to the single binary buffer; one buffer view per accessor.
class Packer {
public:
    // Creates buffer 0, which View writes to, so the model must have no buffers yet and only one
    // Packer may serve it.
    explicit Packer(tinygltf::Model& model) : m_(model) { m_.buffers.emplace_back(); }

    // Appends raw bytes and returns the index of the new view. A target of 0 is passed for data
    // that is neither vertex nor index data, such as images and inverse bind matrices.
    int View(const void* data, size_t bytes, int target) {
        auto& buffer = m_.buffers[0].data;
        // Padding comes before the offset is read, so each view starts on a multiple of four as
        // float and integer accessors need: a buffer of 10 bytes grows to 12 and the view starts
        // at 12.
        buffer.resize((buffer.size() + 3) & ~size_t{3}, 0);
        tinygltf::BufferView v;
        v.buffer = 0;
        v.byteOffset = buffer.size();
        v.byteLength = bytes;
        v.target = target;
        const auto* p = static_cast<const unsigned char*>(data);
        buffer.insert(buffer.end(), p, p + bytes);
        m_.bufferViews.push_back(v);
        return static_cast<int>(m_.bufferViews.size()) - 1;
    }

    // Stores the items in a view of their own and returns the accessor index. The count is the
    // number of T items, so a caller that passes flat components has to correct it afterwards. The
    // bounds flag has an effect only for glm::vec3 items.
    template <typename T>
    int Accessor(const std::vector<T>& items, int componentType, int type, int target, bool bounds = false) {
        // A viewer may draw NaN as nothing or as everything; the file must not carry one.
        if (componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
            // Reads the items as a flat run of floats, so with a float component type T must
            // consist of floats alone. The check runs before View, so a throw leaves the buffer as
            // it was.
            const auto* values = reinterpret_cast<const float*>(items.data());
            for (size_t i = 0; i < items.size() * sizeof(T) / sizeof(float); ++i)
                if (!std::isfinite(values[i]))
                    throw std::runtime_error("accessor " + std::to_string(m_.accessors.size()) +
                                             " would hold a non-finite value");
        }
        tinygltf::Accessor a;
        a.bufferView = View(items.data(), items.size() * sizeof(T), target);
        a.componentType = componentType;
        a.type = type;
        a.count = items.size();
        if constexpr (std::is_same_v<T, glm::vec3>) {
            if (bounds) AddBounds(a, items);
        }
        m_.accessors.push_back(a);
        return static_cast<int>(m_.accessors.size()) - 1;
    }

private:
    // Finds the minimum and maximum per component. The first item seeds both, so the initial zeros
    // don't leak into the result; they remain only when there are no items.
    template <typename T> static void AddBounds(tinygltf::Accessor& a, const std::vector<T>& items) {
        constexpr int n = sizeof(T) / sizeof(float);
        std::vector<float> lo(n, 0.0f), hi(n, 0.0f);
        for (size_t i = 0; i < items.size(); ++i) {
            for (int k = 0; k < n; ++k) {
                const float value = items[i][k];
                const size_t at = static_cast<size_t>(k);
                lo[at] = i == 0 ? value : std::min(lo[at], value);
                hi[at] = i == 0 ? value : std::max(hi[at], value);
            }
        }
        a.minValues.assign(lo.begin(), lo.end());
        a.maxValues.assign(hi.begin(), hi.end());
    }

    tinygltf::Model& m_;
};

// The two directions of one mapping. For every joint j, jointOfBone[bones[j]] == j.
struct SkinLayout {
    std::vector<int> bones;         // skin joint -> skeleton bone
    std::map<int, int> jointOfBone; // skeleton bone -> skin joint
};

// Collects the bones that have a positive weight somewhere in the mesh and numbers them from 0.
// The set removes duplicates and sorts, so the numbering follows bone order: if only bones 3 and 7
// are used, they become joints 0 and 1.
SkinLayout LayoutSkin(const MeshData& mesh) {
    std::set<int> used;
    for (const auto& p : mesh.primitives) {
        for (size_t v = 0; v < p.VertexCount(); ++v) {
            for (int k = 0; k < 4; ++k) {
                if (p.Weights()[v][k] > 0.0f) used.insert(p.Joints()[v][static_cast<size_t>(k)]);
            }
        }
    }
    SkinLayout layout;
    for (int b : used) {
        layout.jointOfBone[b] = static_cast<int>(layout.bones.size());
        layout.bones.push_back(b);
    }
    return layout;
}

// Translates skeleton bones to skin joints, four flat entries per vertex. The weight test must
// stay the same as in LayoutSkin: a bone counted here but not there would make at() throw. Slots
// without weight get joint 0, since their bone may not be in the skin.
template <typename J> std::vector<J> JointData(const Primitive& p, const SkinLayout& layout) {
    std::vector<J> out;
    out.reserve(p.VertexCount() * 4);
    for (size_t v = 0; v < p.VertexCount(); ++v) {
        for (int k = 0; k < 4; ++k) {
            const bool used = p.Weights()[v][k] > 0.0f;
            out.push_back(static_cast<J>(used ? layout.jointOfBone.at(p.Joints()[v][static_cast<size_t>(k)]) : 0));
        }
    }
    return out;
}

// The 1.0 file turns the body to face +Z; the 0.x file keeps the model's own facing.
glm::vec3 Placed(glm::vec3 v, Format format) { return format == Format::Vrm1 ? TurnToFacePlusZ(v) : v; }

std::vector<glm::vec3> Placed(const std::vector<glm::vec3>& values, Format format) {
    std::vector<glm::vec3> out;
    out.reserve(values.size());
    for (const auto& v : values) out.push_back(Placed(v, format));
    return out;
}

// Pushes the root and then the bones, so it must run while the node list is still empty.
void AddNodes(tinygltf::Model& gltf, const AvatarModel& model, Format format) {
    const auto& bones = model.skeleton.Bones();
    tinygltf::Node root;
    root.name = "Root";
    gltf.nodes.push_back(root);
    for (size_t i = 0; i < bones.size(); ++i) {
        tinygltf::Node n;
        n.name = bones[i].name;
        const glm::vec3 t = Placed(model.skeleton.LocalTranslation(static_cast<int>(i)), format);
        n.translation = {Tidy(t.x), Tidy(t.y), Tidy(t.z)};
        gltf.nodes.push_back(n);
        const int node = firstBoneNode + static_cast<int>(i);
        // A negative parent means a top-level bone, which hangs on the root. Parents must come
        // before their children in the skeleton, because the parent's node is looked up here while
        // the list is still growing.
        const int parent = bones[i].parent < 0 ? 0 : firstBoneNode + bones[i].parent;
        gltf.nodes[static_cast<size_t>(parent)].children.push_back(node);
    }
}

// Makes one image and one texture per model texture, both at index i. Name and wrap mode come from
// material i, so there must be at least as many materials as textures.
void AddImages(tinygltf::Model& gltf, Packer& packer, const AvatarModel& model) {
    tinygltf::Sampler repeat;
    repeat.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
    repeat.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
    tinygltf::Sampler clamp = repeat;
    clamp.wrapS = clamp.wrapT = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
    // The order fixes the sampler numbers used below: 0 repeats, which is tinygltf's default wrap
    // mode, and 1 clamps.
    gltf.samplers = {repeat, clamp};
    for (size_t i = 0; i < model.textures.size(); ++i) {
        const auto png = model.textures[i].EncodePng();
        tinygltf::Image image;
        image.name = model.materials[i].name;
        image.mimeType = "image/png";
        image.bufferView = packer.View(png.data(), png.size(), 0);
        gltf.images.push_back(image);
        tinygltf::Texture texture;
        texture.source = static_cast<int>(i);
        texture.sampler = model.materials[i].clampTexture ? 1 : 0;
        gltf.textures.push_back(texture);
    }
}

void AddMaterials(tinygltf::Model& gltf, const AvatarModel& model, Format format) {
    for (size_t i = 0; i < model.materials.size(); ++i) {
        const auto& source = model.materials[i];
        tinygltf::Material m;
        m.name = source.name;
        // VRM 1.0 factors are linear; the 0.x file leaves the glTF colour as the look states it.
        const glm::vec3 c = format == Format::Vrm1 ? LinearColor(glm::vec3(source.color)) : glm::vec3(source.color);
        // Only the colour channels are converted; alpha is a coverage value and stays as stated.
        m.pbrMetallicRoughness.baseColorFactor = {Tidy(c.r), Tidy(c.g), Tidy(c.b), Tidy(source.color.a)};
        // Relies on AddImages having put the texture of material i at index i.
        m.pbrMetallicRoughness.baseColorTexture.index = static_cast<int>(i);
        m.pbrMetallicRoughness.metallicFactor = 0.0;
        m.pbrMetallicRoughness.roughnessFactor = 1.0;
        m.alphaMode = source.cutout ? "MASK" : "OPAQUE";
        m.alphaCutoff = 0.5;
        gltf.materials.push_back(m);
    }
}

// Writes one mesh with its own skin and node. The zeroDeltas map belongs to the caller and lives
// across meshes, so blocks of zeros are shared throughout the file.
void AddMesh(tinygltf::Model& gltf, Packer& packer, const AvatarModel& model, const MeshData& source,
             std::map<size_t, int>& zeroDeltas, Format format) {
    const SkinLayout layout = LayoutSkin(source);
    // Also reached when the mesh has no vertices, so past this point the skin has at least one
    // joint.
    if (layout.bones.empty()) throw std::logic_error("mesh " + source.name + " has no skin weights");

    tinygltf::Mesh mesh;
    mesh.name = source.name;
    for (const auto& p : source.primitives) {
        // glTF doesn't allow accessors with a count of zero, so an empty primitive is left out.
        if (p.VertexCount() == 0) continue;
        tinygltf::Primitive prim;
        prim.material = p.Material();
        prim.mode = TINYGLTF_MODE_TRIANGLES;
        // glTF requires minimum and maximum on POSITION, hence the bounds flag. Positions,
        // normals, morph deltas and bone positions all go through Placed with the same format, as
        // they must agree on the facing.
        prim.attributes["POSITION"] = packer.Accessor(Placed(p.Positions(), format), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                      TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER, true);
        prim.attributes["NORMAL"] = packer.Accessor(Placed(p.Normals(), format), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                    TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
        prim.attributes["TEXCOORD_0"] =
            packer.Accessor(p.Uvs(), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, TINYGLTF_TARGET_ARRAY_BUFFER);
        // Up to 256 joints have the numbers 0 to 255, which fit in a byte; larger skins need 16
        // bits.
        if (layout.bones.size() <= 256) {
            const auto joints = JointData<uint8_t>(p, layout);
            const int a = packer.Accessor(joints, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_VEC4,
                                          TINYGLTF_TARGET_ARRAY_BUFFER);
            // JointData returns single components, so Accessor counted four per vertex: 100
            // vertices gave 400, and the VEC4 accessor must say 100.
            gltf.accessors[static_cast<size_t>(a)].count = p.VertexCount();
            prim.attributes["JOINTS_0"] = a;
        } else {
            const auto joints = JointData<uint16_t>(p, layout);
            const int a = packer.Accessor(joints, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4,
                                          TINYGLTF_TARGET_ARRAY_BUFFER);
            gltf.accessors[static_cast<size_t>(a)].count = p.VertexCount();
            prim.attributes["JOINTS_0"] = a;
        }
        prim.attributes["WEIGHTS_0"] = packer.Accessor(p.Weights(), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4,
                                                       TINYGLTF_TARGET_ARRAY_BUFFER);
        // With 65535 vertices the highest index is 65534. The value 65535 is kept out because glTF
        // reserves the largest index value for primitive restart.
        if (p.VertexCount() <= 65535) {
            const std::vector<uint16_t> indices(p.Indices().begin(), p.Indices().end());
            prim.indices = packer.Accessor(indices, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR,
                                           TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        } else {
            prim.indices = packer.Accessor(p.Indices(), TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR,
                                           TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        }
        for (int t = 0; t < p.TargetCount(); ++t) {
            const auto deltas = Placed(p.Morph(t), format);
            // Exact comparison is intended: the smallest real movement needs its own data, while
            // -0 still counts as zero.
            const bool zero =
                std::all_of(deltas.begin(), deltas.end(), [](const glm::vec3& d) { return d == glm::vec3(0.0f); });
            int accessor;
            // For a primitive of 500 vertices a block takes 6000 bytes, so 20 untouched targets
            // cost 6000 bytes rather than 120000.
            if (zero) {
                // Features a target leaves alone share one block of zeros per vertex count.
                auto it = zeroDeltas.find(deltas.size());
                if (it == zeroDeltas.end()) {
                    it = zeroDeltas
                             .emplace(deltas.size(),
                                      packer.Accessor(deltas, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3,
                                                      TINYGLTF_TARGET_ARRAY_BUFFER, true))
                             .first;
                }
                accessor = it->second;
            } else {
                accessor = packer.Accessor(deltas, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3,
                                           TINYGLTF_TARGET_ARRAY_BUFFER, true);
            }
            prim.targets.push_back({{"POSITION", accessor}});
        }
        // The names are stored on the primitives and again on the mesh below, so a reader finds
        // them in either place.
        if (!source.targetNames.empty()) {
            tinygltf::Value::Object extras;
            extras["targetNames"] = StringArray(source.targetNames);
            prim.extras = tinygltf::Value(std::move(extras));
        }
        mesh.primitives.push_back(prim);
    }
    if (!source.targetNames.empty()) {
        // One weight per name, at 0, so the mesh loads in its rest shape. glTF wants as many
        // weights as each primitive has targets, so the name list must match TargetCount.
        mesh.weights.assign(source.targetNames.size(), 0.0);
        tinygltf::Value::Object extras;
        extras["targetNames"] = StringArray(source.targetNames);
        mesh.extras = tinygltf::Value(std::move(extras));
    }
    gltf.meshes.push_back(mesh);

    tinygltf::Skin skin;
    skin.name = source.name;
    std::vector<float> inverseBinds;
    // Matrices and skin joints are appended in the same loop, because glTF pairs them by position.
    for (int b : layout.bones) {
        // Rest rotations are identity, so the inverse bind is a plain translation.
        const glm::vec3 p = Placed(model.skeleton.BoneAt(b).position, format);
        // glTF matrices are stored column by column, so the translation fills the last four
        // values. A bone at height 1.2 gets -1.2 there, which moves its vertices into the bone's
        // space.
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -p.x, -p.y, -p.z, 1};
        inverseBinds.insert(inverseBinds.end(), m, m + 16);
        skin.joints.push_back(firstBoneNode + b);
    }
    // Built by hand because Packer::Accessor would count floats: 20 joints are 320 floats but 20
    // matrices.
    tinygltf::Accessor ibm;
    ibm.bufferView = packer.View(inverseBinds.data(), inverseBinds.size() * sizeof(float), 0);
    ibm.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    ibm.type = TINYGLTF_TYPE_MAT4;
    ibm.count = layout.bones.size();
    gltf.accessors.push_back(ibm);
    skin.inverseBindMatrices = static_cast<int>(gltf.accessors.size()) - 1;
    skin.skeleton = firstBoneNode;
    gltf.skins.push_back(skin);

    tinygltf::Node node;
    node.name = source.name;
    node.mesh = static_cast<int>(gltf.meshes.size()) - 1;
    node.skin = static_cast<int>(gltf.skins.size()) - 1;
    // Mesh nodes are appended one per mesh and without gaps, so mesh k is node firstMeshNode + k.
    gltf.nodes.push_back(node);
    gltf.nodes[0].children.push_back(static_cast<int>(gltf.nodes.size()) - 1);
}

} // namespace

// Builds the whole file in memory and returns its bytes. Throws if a mesh has no skin weights, a
// float accessor would hold a non-finite value or tinygltf fails to write.
std::vector<unsigned char> WriteGlb(const AvatarModel& model, Format format) {
    tinygltf::Model gltf;
    gltf.asset.version = "2.0";
    gltf.asset.generator = "make-sample-avatar 1.0";
    Packer packer(gltf);
    AddNodes(gltf, model, format);
    AddImages(gltf, packer, model);
    AddMaterials(gltf, model, format);
    std::map<size_t, int> zeroDeltas;
    // Has to be read after the bones and before the meshes. With 60 bones it is 61, and three
    // meshes take nodes 61 to 63.
    const int firstMeshNode = static_cast<int>(gltf.nodes.size());
    for (const auto& mesh : model.meshes) AddMesh(gltf, packer, model, mesh, zeroDeltas, format);
    // VRM 1.0 springs end in a node of their own where VRM 0.x swung the last bone toward a
    // virtual tail.
    std::vector<SpringChain> chains;
    if (format == Format::Vrm1) {
        chains = SpringChains(model);
        // Tail nodes come after the mesh nodes, so they shift no index already given out. Each
        // becomes a child of the chain's last bone, and its number is kept in the chain for
        // BuildVrm1Extensions.
        for (auto& chain : chains) {
            tinygltf::Node tail;
            tail.name = model.skeleton.BoneAt(chain.bones.back()).name + "_end";
            const glm::vec3 t = Placed(chain.tailOffset, format);
            tail.translation = {Tidy(t.x), Tidy(t.y), Tidy(t.z)};
            // The size before the push is the index that the new node will get.
            chain.tailNode = static_cast<int>(gltf.nodes.size());
            gltf.nodes.push_back(tail);
            gltf.nodes[static_cast<size_t>(firstBoneNode + chain.bones.back())].children.push_back(chain.tailNode);
        }
    }
    // The last view may end at an odd length, and the binary chunk must also be a multiple of four
    // bytes.
    gltf.buffers[0].data.resize((gltf.buffers[0].data.size() + 3) & ~size_t{3}, 0);

    tinygltf::Scene scene;
    scene.name = "Scene";
    scene.nodes = {0};
    gltf.scenes.push_back(scene);
    gltf.defaultScene = 0;
    // Declared here by hand because the extension objects are added only after tinygltf has
    // written the file.
    gltf.extensionsUsed =
        format == Format::Vrm1
            ? std::vector<std::string>{"KHR_materials_unlit", "VRMC_materials_mtoon", "VRMC_springBone", "VRMC_vrm"}
            : std::vector<std::string>{"VRM"};

    tinygltf::TinyGLTF writer;
    std::ostringstream out;
    // The last two arguments turn pretty printing off and binary output on; WithExtensions depends
    // on the binary layout.
    if (!writer.WriteGltfSceneToStream(&gltf, out, false, true)) throw std::runtime_error("glTF serialisation failed");
    std::string bytes;
    if (format == Format::Vrm1) {
        const auto extensions = BuildVrm1Extensions(model, firstBoneNode, firstMeshNode, chains);
        bytes = WithExtensions(out.str(), extensions.root, extensions.materials);
    } else {
        // The nested braces make a JSON object with the single key "VRM", since a pair that starts
        // with a string is read as a key and value.
        bytes = WithExtensions(out.str(), {{"VRM", VrmExtension(model, firstBoneNode)}}, {});
    }
    return {bytes.begin(), bytes.end()};
}

} // namespace SampleAvatar

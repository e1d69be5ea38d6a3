/*
 * Loads a GLB through tinygltf with file access and image decoding switched off, then converts the
 * parsed model into a VrmDocument in engine space. The constructor parses; ReadInto then runs the
 * readers in dependency order, since textures are checked against the images already read,
 * materials against textures, and nodes against meshes and skins. The readers share the model, the
 * mirror and the caller's warning list through Impl. Faults that would leave an index or byte
 * range invalid end in ImportError, while milder ones add a warning and carry on.
 */
#include "Vrm/Parse/GltfSource.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <sstream>

#include <tiny_gltf.h>

#include "Vrm/Parse/AxisConversion.h"
#include "Vrm/Parse/GltfCodes.h"
#include "Vrm/Parse/ImportError.h"
#include "Vrm/Parse/JsonDepth.h"
#include "Vrm/Parse/MToonMapping.h"
#include "Vrm/Parse/MeshDecoder.h"
#include "Vrm/Parse/NodeHierarchy.h"

namespace Vrm {
namespace {

// Accessors without a buffer view are zero-filled; their count is the only bound on them.
constexpr std::size_t MaxZeroAccessorCount = std::size_t{1} << 24;
// Far beyond any avatar a phone can show, yet bounded: morph targets can reuse one accessor
// many times, so the file size alone does not bound what decoding allocates.
constexpr std::size_t DecodeLimitBytes = std::size_t{512} << 20;

// External files are never read: a VRM file is self-contained, and a hostile one must not
// make the importer open paths of its choosing.
bool NoFileExists(const std::string&, void*) { return false; }
// Returned unchanged, so neither "~" nor an environment variable in a path is expanded.
std::string KeepPath(const std::string& path, void*) { return path; }
// Each message ends in a newline because tinygltf gathers its errors in one string, which Trimmed
// later folds into a single line.
bool NoFileRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    if (err) *err += "external file '" + path + "' is not read\n";
    return false;
}
bool NoFileWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }

// Keeps images encoded. Images in buffer views are sliced out later, once their bounds are
// checked; only data-URI images arrive here with bytes of their own.
bool KeepEncodedImage(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                      const unsigned char* bytes, int size, void*) {
    if (image->bufferView < 0 && bytes && size > 0) image->image.assign(bytes, bytes + size);
    // Marks the image field as holding encoded file bytes, not pixels.
    image->as_is = true;
    // Success is reported even for an image without bytes, so one missing picture does not fail
    // the whole load; ReadImages warns about it.
    return true;
}

// The tail is stripped before the inner newlines are replaced, so "a\nb\n" becomes "a b" with no
// trailing space.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// One warning per line of the reader's text, blank lines dropped: "a\n\nb" gives two entries.
void SplitLines(const std::string& text, std::vector<std::string>& out) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) out.push_back("glTF: " + line);
}

// The TINYGLTF_TYPE codes are not component counts themselves, hence the table. Accessor turns a 0
// into an ImportError.
int ComponentsOf(int type) {
    switch (type) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4: return 4;
    case TINYGLTF_TYPE_MAT4: return 16;
    default: return 0; // MAT2 and MAT3 carry column padding for small types; VRM never uses them
    }
}

std::string Str(std::size_t n) { return std::to_string(n); }

} // namespace

// The warnings are a reference to the caller's vector, which must outlive this object. Being a
// reference, it can also be appended to from the const readers below.
struct GltfSource::Impl {
    tinygltf::Model model;
    std::vector<std::string>& warnings;
    // ReadInto sets this from the document's format before anything is converted. Vertices, bind
    // matrices and node transforms must share one mirror, or skinned meshes would no longer match
    // their bones.
    Axis::Mirror mirror = Axis::Mirror::Z;

    explicit Impl(std::vector<std::string>& w) : warnings(w) {}

    // Accepts 0 to size - 1: with three items present, 2 passes while 3 and -1 throw.
    void CheckIndex(int index, std::size_t size, const std::string& what) const {
        if (index < 0 || std::size_t(index) >= size)
            throw ImportError(what + " index " + std::to_string(index) + " out of range (" + Str(size) + " present)");
    }

    // Only -1, tinygltf's mark for an absent reference, is let through; -2 throws. After this
    // check a negative index therefore means "none" and any other can be used directly.
    void CheckOptionalIndex(int index, std::size_t size, const std::string& what) const {
        if (index != -1) CheckIndex(index, size, what);
    }

    // The bytes of a buffer view, after checking that it lies inside its buffer.
    std::span<const std::uint8_t> ViewBytes(int viewIndex, const std::string& user) const {
        CheckIndex(viewIndex, model.bufferViews.size(), user + ": bufferView");
        const auto& view = model.bufferViews[std::size_t(viewIndex)];
        CheckIndex(view.buffer, model.buffers.size(), "bufferView " + std::to_string(viewIndex) + ": buffer");
        const auto& data = model.buffers[std::size_t(view.buffer)].data;
        // Written as a subtraction because offset + length could wrap around; the first test keeps
        // the subtraction from going below zero. In a buffer of 100 bytes with offset 90, a length
        // of 10 fits and 20 throws.
        if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
            throw ImportError("bufferView " + std::to_string(viewIndex) + " out of range: bytes " +
                              Str(view.byteOffset) + "+" + Str(view.byteLength) + " lie past the end of buffer " +
                              std::to_string(view.buffer) + " (" + Str(data.size()) + " bytes)");
        // The span borrows the model's own buffer, so it is valid only while the model is alive
        // and unchanged.
        return std::span<const std::uint8_t>(data).subspan(view.byteOffset, view.byteLength);
    }

    // Turns an accessor index into a view whose elements are known to lie inside their buffer
    // view, as AccessorView promises its readers. The element type and the usage are checked
    // before the byte range, which depends on the element size. The pointers in the result lead
    // into the model, so the view must not outlive it.
    AccessorView Accessor(int index, const AccessorUsage& usage, const std::string& user) const {
        const std::string label = "accessor " + std::to_string(index) + " (" + usage.name + " of " + user + ")";
        CheckIndex(index, model.accessors.size(), user + ": " + usage.name + " accessor");
        const auto& a = model.accessors[std::size_t(index)];
        AccessorView v;
        v.index = index;
        v.count = a.count;
        v.normalized = a.normalized;
        const auto type = ComponentTypeFromCode(a.componentType);
        v.components = ComponentsOf(a.type);
        if (!type || v.components == 0) throw ImportError(label + " has an unsupported element type");
        v.componentType = *type;
        CheckUsage(v, usage, label);

        const std::size_t elementSize = ComponentSize(v.componentType) * std::size_t(v.components);
        if (a.bufferView == -1) {
            // The data pointer stays null in this branch, which readers take as all zeros; sparse
            // values may still replace some of them.
            if (v.count > MaxZeroAccessorCount) throw ImportError(label + " declares too many elements");
        } else {
            const auto bytes = ViewBytes(a.bufferView, label);
            const auto& view = model.bufferViews[std::size_t(a.bufferView)];
            // A byteStride of 0 means that the elements are tightly packed; a larger one skips
            // over interleaved attributes.
            v.stride = view.byteStride ? view.byteStride : elementSize;
            if (v.stride < elementSize)
                throw ImportError(label + ": byteStride " + Str(v.stride) + " is smaller than an element");
            // The last element needs only its own size, not a full stride. With 100 bytes, offset
            // 4, elements of 12 and a stride of 16, (100 - 4 - 12) / 16 = 5, so six elements fit
            // and the last ends at byte 96. Dividing instead of multiplying keeps a huge count
            // from overflowing, and the divisor cannot be zero because the stride is at least
            // elementSize.
            const bool fits =
                a.byteOffset <= bytes.size() &&
                (v.count == 0 || (bytes.size() - a.byteOffset >= elementSize &&
                                  (v.count - 1) <= (bytes.size() - a.byteOffset - elementSize) / v.stride));
            if (!fits)
                throw ImportError(label + " out of range: " + Str(v.count) + " elements from offset " +
                                  Str(a.byteOffset) + " reach past the end of bufferView " +
                                  std::to_string(a.bufferView) + " (" + Str(bytes.size()) + " bytes)");
            v.data = bytes.data() + a.byteOffset;
        }
        // Runs last because the sparse count is compared with v.count, and outside the branch
        // above because accessors with and without a buffer view can both have sparse data.
        if (a.sparse.isSparse && a.sparse.count > 0) ResolveSparse(a, v, elementSize, label);
        return v;
    }

    // Adds the replacement elements to the view after checking their number, index type and byte
    // ranges. The index values themselves are not read here; ReadFloats throws when one lies
    // outside the accessor.
    void ResolveSparse(const tinygltf::Accessor& a, AccessorView& v, std::size_t elementSize,
                       const std::string& label) const {
        const auto& s = a.sparse;
        // v.count is already bounded, by the buffer view or by MaxZeroAccessorCount, so this test
        // also keeps the size products below from overflowing.
        if (std::size_t(s.count) > v.count) throw ImportError(label + ": more sparse values than elements");
        const auto indexType = ComponentTypeFromCode(s.indices.componentType);
        if (!indexType || !IsUnsignedComponent(*indexType))
            throw ImportError(label + ": sparse indices are not unsigned");
        // Checks that `size` bytes from `offset` lie inside the buffer view and returns their
        // start. The view's byteStride is not consulted, as sparse data is packed: three replaced
        // VEC3 floats need exactly 36 bytes.
        auto window = [&](int viewIndex, int offset, std::size_t size) {
            const auto bytes = ViewBytes(viewIndex, label + " sparse data");
            if (offset < 0 || std::size_t(offset) > bytes.size() || size > bytes.size() - std::size_t(offset))
                throw ImportError(label + ": sparse data out of range of bufferView " + std::to_string(viewIndex));
            return bytes.data() + offset;
        };
        v.sparse.count = std::size_t(s.count);
        v.sparse.indexType = *indexType;
        v.sparse.indices =
            window(s.indices.bufferView, s.indices.byteOffset, v.sparse.count * ComponentSize(*indexType));
        v.sparse.values = window(s.values.bufferView, s.values.byteOffset, v.sparse.count * elementSize);
    }

    // Adds one entry per glTF image, even when it has no bytes, so that image indices in the file
    // remain valid in doc.images.
    void ReadImages(VrmDocument& doc) {
        doc.images.reserve(model.images.size());
        for (std::size_t i = 0; i < model.images.size(); ++i) {
            auto& source = model.images[i];
            VrmImage image;
            image.name = source.name;
            image.mimeType = source.mimeType;
            if (source.bufferView >= 0) {
                // Sliced here, not in KeepEncodedImage, because ViewBytes checks the bounds first.
                // The bytes are copied, so the document does not depend on the model.
                const auto bytes = ViewBytes(source.bufferView, "image " + Str(i));
                image.bytes.assign(bytes.begin(), bytes.end());
            } else if (!source.image.empty()) {
                // Moving empties the model's copy, so a second ReadInto would find no bytes for
                // such an image.
                image.bytes = std::move(source.image);
            } else {
                warnings.push_back("image " + Str(i) + ": external file '" + source.uri + "' is not read");
            }
            // The signature is consulted only when the file declares no type; a declared type
            // stands even if the bytes differ. This has to follow the branches above, which fill
            // in the bytes.
            if (image.mimeType.empty()) image.mimeType = ImageMimeTypeOf(image.bytes);
            if (!image.bytes.empty() && image.mimeType != "image/png" && image.mimeType != "image/jpeg")
                warnings.push_back("image " + Str(i) + ": type '" + image.mimeType + "' may not decode");
            doc.images.push_back(std::move(image));
        }
    }

    // Needs doc.images filled, since image references are checked against its size. A texture
    // without an image is kept with index -1, so that the textures after it keep their numbers.
    void ReadTextures(VrmDocument& doc) const {
        doc.textures.reserve(model.textures.size());
        for (std::size_t i = 0; i < model.textures.size(); ++i) {
            const auto& source = model.textures[i];
            const std::string what = "texture " + Str(i);
            VrmTexture texture;
            texture.name = source.name;
            CheckOptionalIndex(source.source, doc.images.size(), what + ": image");
            texture.image = source.source;
            if (texture.image < 0) warnings.push_back(what + " has no image source");
            CheckOptionalIndex(source.sampler, model.samplers.size(), what + ": sampler");
            // Without a sampler the defaults of VrmTexture stand.
            if (source.sampler >= 0) {
                const auto& s = model.samplers[std::size_t(source.sampler)];
                // tinygltf reports an unset filter as -1, which matches no code and so gives the
                // fallback passed here.
                texture.sampler.magFilter = TextureFilterFromCode(s.magFilter, TextureFilter::Linear);
                texture.sampler.minFilter = TextureFilterFromCode(s.minFilter, TextureFilter::LinearMipmapLinear);
                texture.sampler.wrapS = TextureWrapFromCode(s.wrapS);
                texture.sampler.wrapT = TextureWrapFromCode(s.wrapT);
            }
            doc.textures.push_back(std::move(texture));
        }
    }

    // Copies the glTF material values and then derives the toon material from them. Texture
    // references are checked against doc.textures, so ReadTextures must have run.
    void ReadMaterials(VrmDocument& doc) const {
        doc.materials.reserve(model.materials.size());
        const std::size_t textureCount = doc.textures.size();
        for (std::size_t i = 0; i < model.materials.size(); ++i) {
            const auto& source = model.materials[i];
            const std::string what = "material " + Str(i);
            VrmMaterial material;
            material.name = source.name;
            auto& g = material.gltf;
            const auto& pbr = source.pbrMetallicRoughness;
            // A factor with any other number of entries is passed over, leaving the default of the
            // material struct; emissiveFactor below follows the same rule.
            if (pbr.baseColorFactor.size() == 4)
                g.baseColorFactor = glm::vec4(pbr.baseColorFactor[0], pbr.baseColorFactor[1], pbr.baseColorFactor[2],
                                              pbr.baseColorFactor[3]);
            CheckOptionalIndex(pbr.baseColorTexture.index, textureCount, what + ": baseColorTexture");
            g.baseColorTexture = pbr.baseColorTexture.index;
            g.baseColorTexCoord = pbr.baseColorTexture.texCoord;
            if (g.baseColorTexCoord != 0)
                warnings.push_back(what + ": base colour uses TEXCOORD_" + std::to_string(g.baseColorTexCoord) +
                                   "; only TEXCOORD_0 is read");
            g.metallicFactor = float(pbr.metallicFactor);
            g.roughnessFactor = float(pbr.roughnessFactor);
            // Only a warning: the texture stays assigned to its slot although its UV set is not
            // read.
            auto onlyFirstUv = [&](int texCoord, const char* slot) {
                if (texCoord != 0)
                    warnings.push_back(what + ": " + slot + " uses TEXCOORD_" + std::to_string(texCoord) +
                                       "; only TEXCOORD_0 is read");
            };
            CheckOptionalIndex(pbr.metallicRoughnessTexture.index, textureCount, what + ": metallicRoughnessTexture");
            g.metallicRoughnessTexture = pbr.metallicRoughnessTexture.index;
            onlyFirstUv(pbr.metallicRoughnessTexture.texCoord, "metallicRoughnessTexture");
            CheckOptionalIndex(source.normalTexture.index, textureCount, what + ": normalTexture");
            g.normalTexture = source.normalTexture.index;
            g.normalScale = float(source.normalTexture.scale);
            onlyFirstUv(source.normalTexture.texCoord, "normalTexture");
            CheckOptionalIndex(source.occlusionTexture.index, textureCount, what + ": occlusionTexture");
            g.occlusionTexture = source.occlusionTexture.index;
            g.occlusionStrength = float(source.occlusionTexture.strength);
            onlyFirstUv(source.occlusionTexture.texCoord, "occlusionTexture");
            if (source.emissiveFactor.size() == 3)
                g.emissiveFactor =
                    glm::vec3(source.emissiveFactor[0], source.emissiveFactor[1], source.emissiveFactor[2]);
            CheckOptionalIndex(source.emissiveTexture.index, textureCount, what + ": emissiveTexture");
            g.emissiveTexture = source.emissiveTexture.index;
            onlyFirstUv(source.emissiveTexture.texCoord, "emissiveTexture");
            // OPAQUE and unknown modes both leave alphaMode at its default; only the unknown ones
            // are reported.
            if (source.alphaMode == "MASK") g.alphaMode = GltfAlphaMode::Mask;
            else if (source.alphaMode == "BLEND") g.alphaMode = GltfAlphaMode::Blend;
            else if (source.alphaMode != "OPAQUE")
                warnings.push_back(what + ": unknown alphaMode '" + source.alphaMode + "', drawn opaque");
            g.alphaCutoff = float(source.alphaCutoff);
            g.doubleSided = source.doubleSided;
            // The presence of the extension is the whole signal; its content is not looked at.
            g.unlit = source.extensions.count("KHR_materials_unlit") != 0;
            // Must stay after the assignments to g, because the toon material is computed from the
            // finished glTF values.
            material.mtoon = MToonFromGltf(g);
            doc.materials.push_back(std::move(material));
        }
    }

    // Reads morph target names from extras, where exporters put them by convention. An entry that
    // is not a string becomes an empty name instead of being skipped, so name i still belongs to
    // target i: ["a", 5, "c"] gives "a", "" and "c". A value that is not an array has length 0 and
    // gives no names.
    static std::vector<std::string> TargetNames(const tinygltf::Value& extras) {
        std::vector<std::string> names;
        if (!extras.IsObject() || !extras.Has("targetNames")) return names;
        const auto& list = extras.Get("targetNames");
        for (std::size_t i = 0; i < list.ArrayLen(); ++i) {
            const auto& name = list.Get(int(i));
            names.push_back(name.IsString() ? name.Get<std::string>() : std::string());
        }
        return names;
    }

    // Resolves an attribute that may be absent, and appends exactly one number to the key in
    // either case: the accessor index, or -1. The fixed length keeps each attribute at the same
    // position in the keys of different primitives.
    std::optional<AccessorView> Attribute(const std::map<std::string, int>& attributes, const AccessorUsage& usage,
                                          const std::string& user, std::vector<int>& key) const {
        const auto it = attributes.find(usage.name);
        if (it == attributes.end()) {
            key.push_back(-1);
            return std::nullopt;
        }
        key.push_back(it->second);
        return Accessor(it->second, usage, user);
    }

    // Collects checked accessor views for one mesh without decoding them. ReadMeshes may run this
    // for several meshes at once, so it only reads the model and puts its warnings in the mesh's
    // own list, not in the shared one.
    MeshSource DescribeMesh(std::size_t meshIndex, std::size_t materialCount,
                            std::vector<std::string>& meshWarnings) const {
        const auto& mesh = model.meshes[meshIndex];
        MeshSource source;
        source.name = mesh.name;
        source.defaultWeights = mesh.weights;
        source.targetNames = TargetNames(mesh.extras);
        source.mirror = mirror;
        for (std::size_t pi = 0; pi < mesh.primitives.size(); ++pi) {
            const auto& p = mesh.primitives[pi];
            const std::string user = "mesh " + Str(meshIndex) + " primitive " + Str(pi);
            // Names on the mesh take precedence; otherwise the first primitive that has any
            // supplies them.
            if (source.targetNames.empty()) source.targetNames = TargetNames(p.extras);
            PrimitiveSource ps;
            // tinygltf leaves the mode at -1 when the file gives none, and glTF's default is
            // triangles.
            ps.mode = p.mode < 0 ? TINYGLTF_MODE_TRIANGLES : p.mode;
            CheckOptionalIndex(p.material, materialCount, user + ": material");
            ps.material = p.material;
            if (p.indices >= 0) ps.indices = Accessor(p.indices, IndicesUse, user);
            // The order of the calls below defines the key, so equal keys mean the same vertex
            // accessors. With only POSITION 0 and NORMAL 1 it starts 0, 1, followed by five times
            // -1. Indices and material are left out, as they do not affect the vertex data.
            auto& key = ps.vertexKey;
            ps.position = Attribute(p.attributes, PositionUse, user, key);
            ps.normal = Attribute(p.attributes, NormalUse, user, key);
            ps.tangent = Attribute(p.attributes, TangentUse, user, key);
            ps.uv0 = Attribute(p.attributes, TexCoordUse, user, key);
            ps.color0 = Attribute(p.attributes, ColorUse, user, key);
            ps.joints0 = Attribute(p.attributes, JointsUse, user, key);
            ps.weights0 = Attribute(p.attributes, WeightsUse, user, key);
            if (p.attributes.count("JOINTS_1"))
                meshWarnings.push_back(user + ": only the first four joint influences are used");
            // Each target adds three more numbers, so a primitive with two targets has a key of 7
            // + 6 = 13 entries.
            for (std::size_t t = 0; t < p.targets.size(); ++t) {
                const std::string targetUser = user + " morph target " + Str(t);
                MorphTargetSource ts;
                ts.position = Attribute(p.targets[t], MorphPositionUse, targetUser, key);
                ts.normal = Attribute(p.targets[t], MorphNormalUse, targetUser, key);
                ts.tangent = Attribute(p.targets[t], MorphTangentUse, targetUser, key);
                ps.targets.push_back(std::move(ts));
            }
            source.primitives.push_back(std::move(ps));
        }
        return source;
    }

    // Each mesh decodes on its own (through `forEach` when given); their warnings, and the first
    // failure, come in mesh order as if they had decoded one after the other.
    std::vector<int> ReadMeshes(VrmDocument& doc, const GltfSource::ForEach& forEach) const {
        // One slot per mesh. The vector gets its full size before any work starts and is not
        // resized afterwards, so parallel calls write to separate slots without a lock.
        struct Decode {
            MeshSource source;
            DecodedMesh result;
            std::vector<std::string> warnings;
            std::exception_ptr failure;
        };
        std::vector<Decode> decodes(model.meshes.size());
        // One budget is passed to every mesh, so the 512 MiB limit covers their sum, not each mesh
        // alone.
        DecodeBudget budget{DecodeLimitBytes};
        auto decode = [&](int m) {
            Decode& d = decodes[std::size_t(m)];
            try {
                d.source = DescribeMesh(std::size_t(m), doc.materials.size(), d.warnings);
                d.result = DecodeMesh(d.source, m, budget, d.warnings);
            } catch (...) {
                d.failure = std::current_exception();
            }
        };
        // `forEach` must not return before its last call has finished: the callback refers to
        // locals of this method, and the results are read straight afterwards.
        if (forEach && decodes.size() > 1) forEach(int(decodes.size()), decode);
        else
            for (std::size_t m = 0; m < decodes.size(); ++m) decode(int(m));
        std::vector<int> maxJoints;
        doc.meshes.reserve(decodes.size());
        // The merge follows mesh order whatever order the decoding took. If mesh 2 fails, the
        // warnings of meshes 0 to 2 are kept, its error is thrown, and later meshes are not looked
        // at.
        for (Decode& d : decodes) {
            warnings.insert(warnings.end(), d.warnings.begin(), d.warnings.end());
            if (d.failure) std::rethrow_exception(d.failure);
            // Stays parallel to doc.meshes; ReadNodes looks it up by mesh index once it knows
            // which skin the mesh is used with.
            maxJoints.push_back(d.result.maxJoint);
            doc.meshes.push_back(std::move(d.result.mesh));
        }
        return maxJoints;
    }

    void ReadSkins(VrmDocument& doc) const {
        doc.skins.reserve(model.skins.size());
        for (std::size_t s = 0; s < model.skins.size(); ++s) {
            const auto& source = model.skins[s];
            const std::string what = "skin " + Str(s);
            VrmSkin skin;
            skin.name = source.name;
            // Checked against the model's nodes because doc.nodes is still empty at this stage;
            // both end up with the same numbering.
            for (const int joint : source.joints) CheckIndex(joint, model.nodes.size(), what + ": joint node");
            skin.joints = source.joints;
            CheckOptionalIndex(source.skeleton, model.nodes.size(), what + ": skeleton node");
            skin.skeleton = source.skeleton;
            // Identity matrices are what glTF prescribes when a skin gives none; there is one per
            // joint either way.
            skin.inverseBindMatrices.assign(skin.joints.size(), glm::mat4(1.0f));
            if (source.inverseBindMatrices >= 0) {
                const auto view = Accessor(source.inverseBindMatrices, MatrixUse, what);
                // Too few matrices is an error, but a surplus is accepted and ignored.
                if (view.count < skin.joints.size())
                    throw ImportError(what + ": " + Str(view.count) + " inverse bind matrices for " +
                                      Str(skin.joints.size()) + " joints");
                // Sized by the accessor, not by the joints, because ReadFloats writes every
                // element: five matrices for three joints fill 80 floats, of which the first 48
                // are used.
                std::vector<float> values(view.count * 16);
                ReadFloats(view, 16, values.data());
                for (std::size_t j = 0; j < skin.joints.size(); ++j) {
                    glm::mat4 m;
                    std::memcpy(&m[0][0], values.data() + 16 * j, sizeof m); // column-major, like glTF
                    // Conjugated by the same mirror as the vertices and nodes, so that joint
                    // matrix times bind matrix still cancels out in the bind pose.
                    skin.inverseBindMatrices[j] = Axis::Matrix(m, mirror);
                }
            }
            doc.skins.push_back(std::move(skin));
        }
    }

    // Runs last, as it checks mesh and skin references against the document and needs the highest
    // joint index of each mesh.
    void ReadNodes(VrmDocument& doc, const std::vector<int>& maxJoints) const {
        doc.nodes.reserve(model.nodes.size());
        for (std::size_t n = 0; n < model.nodes.size(); ++n) {
            const auto& source = model.nodes[n];
            const std::string what = "node " + Str(n);
            VrmNode node;
            node.name = source.name;
            for (const int child : source.children) CheckIndex(child, model.nodes.size(), what + ": child node");
            node.children = source.children;
            CheckOptionalIndex(source.mesh, doc.meshes.size(), what + ": mesh");
            CheckOptionalIndex(source.skin, doc.skins.size(), what + ": skin");
            node.mesh = source.mesh;
            node.skin = source.skin;
            // Only a node pairs a mesh with a skin, so joint indices cannot be checked earlier.
            // With 20 joints the valid indices are 0 to 19, so a highest index of 20 throws; a
            // negative maxJoint skips the test.
            if (node.mesh >= 0 && node.skin >= 0) {
                const int maxJoint = maxJoints[std::size_t(node.mesh)];
                const std::size_t jointCount = doc.skins[std::size_t(node.skin)].joints.size();
                if (maxJoint >= 0 && std::size_t(maxJoint) >= jointCount)
                    throw ImportError(what + ": mesh " + std::to_string(node.mesh) + " uses joint index " +
                                      std::to_string(maxJoint) + " but skin " + std::to_string(node.skin) +
                                      " has only " + Str(jointCount) + " joints (joint index out of range)");
            }
            for (const double w : source.weights) node.morphWeights.push_back(float(w));
            ReadTransform(source, node, what);
            doc.nodes.push_back(std::move(node));
        }
        // Waits until all nodes are stored, because a child may have a higher index than its
        // parent.
        LinkParents(doc.nodes);

        // Stays unset when the file has no scenes, which SceneRoots can tell apart from a scene
        // with an empty node list.
        std::optional<std::vector<int>> sceneNodes;
        if (!model.scenes.empty()) {
            int scene = model.defaultScene;
            if (scene < 0 || std::size_t(scene) >= model.scenes.size()) {
                // -1 means that the file names no default scene, so scene 0 is taken silently; any
                // other bad index is reported first.
                if (scene != -1)
                    warnings.push_back("default scene " + std::to_string(scene) + " does not exist; using scene 0");
                scene = 0;
            }
            sceneNodes = model.scenes[std::size_t(scene)].nodes;
        }
        doc.sceneRoots = SceneRoots(doc.nodes, sceneNodes);
    }

    // A full matrix takes precedence over separate translation, rotation and scale. Parts that are
    // absent or have the wrong length leave the defaults of the node.
    void ReadTransform(const tinygltf::Node& source, VrmNode& node, const std::string& what) const {
        if (source.matrix.size() == 16) {
            glm::mat4 m;
            // glTF stores matrices by column, as glm does: number 12 goes to m[3][0], the x
            // translation.
            for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = float(source.matrix[std::size_t(i)]);
            // Mirrored before it is split, so the three parts come out in engine space and need no
            // further conversion.
            Axis::Decompose(Axis::Matrix(m, mirror), node.translation, node.rotation, node.scale);
            return;
        }
        if (!source.matrix.empty()) warnings.push_back(what + ": matrix without 16 numbers ignored");
        if (source.translation.size() == 3)
            node.translation =
                Axis::Point(glm::vec3(source.translation[0], source.translation[1], source.translation[2]), mirror);
        if (source.rotation.size() == 4) {
            // glTF lists x, y, z, w while this constructor takes w first, so [0, 0, 0, 1] becomes
            // the identity.
            const glm::quat q(float(source.rotation[3]), float(source.rotation[0]), float(source.rotation[1]),
                              float(source.rotation[2]));
            node.rotation = Axis::Rotation(Axis::NormalizedRotation(q), mirror);
        }
        // Scale is not mirrored: flipping an axis before and after a scale along the axes cancels
        // out.
        if (source.scale.size() == 3) node.scale = glm::vec3(source.scale[0], source.scale[1], source.scale[2]);
    }
};

// Parses the GLB into the model, but fills no document yet. Throws ImportError when the JSON or
// the file is rejected.
GltfSource::GltfSource(std::span<const std::uint8_t> glb, std::span<const std::uint8_t> json,
                       std::vector<std::string>& warnings)
    : impl_(std::make_unique<Impl>(warnings)) {
    // Has to precede the load, so that the nesting depth is checked before tinygltf parses any
    // JSON.
    CheckJsonDepth(json);
    // tinygltf takes the length as an unsigned int; without this test the cast below would cut a
    // larger size down to its low bits.
    if (glb.size() > std::numeric_limits<unsigned int>::max()) throw ImportError("file is too large");

    tinygltf::TinyGLTF loader;
    // Both sets of callbacks must be in place before loading, or tinygltf would use its own image
    // decoder and file access.
    loader.SetImageLoader(&KeepEncodedImage, nullptr);
    loader.SetFsCallbacks(tinygltf::FsCallbacks{&NoFileExists, &KeepPath, &NoFileRead, &NoFileWrite, nullptr});
    std::string error;
    std::string warning;
    bool ok = false;
    try {
        ok = loader.LoadBinaryFromMemory(&impl_->model, &error, &warning, glb.data(), unsigned(glb.size()));
    } catch (const std::bad_alloc&) {
        throw ImportError("malformed glTF: the file asks for more memory than is available");
    } catch (const std::exception& e) {
        throw ImportError(std::string("malformed glTF: ") + e.what());
    }
    // Done before the result is tested, so that the reader's warnings survive a failed load.
    SplitLines(warning, warnings);
    if (!ok) {
        // Judged by the wording of the library's messages, so a change of wording there would
        // alter the prefix of the error, but not whether one is thrown.
        const bool jsonFault = error.find("json.exception") != std::string::npos ||
                               error.find("JSON object") != std::string::npos ||
                               error.find("JSON string") != std::string::npos;
        const std::string reason = Trimmed(error);
        throw ImportError((jsonFault ? "invalid JSON: " : "malformed glTF: ") +
                          (reason.empty() ? std::string("rejected by the glTF reader") : reason));
    }
}

// Defined here because unique_ptr needs the complete Impl to destroy it.
GltfSource::~GltfSource() = default;

GltfSource::AssetInfo GltfSource::Asset() const {
    const auto& m = impl_->model;
    return {m.asset.version, m.asset.minVersion, m.asset.generator, m.extensionsUsed, m.extensionsRequired};
}

// An absent extension gives an empty JsonNode, not an error, so callers can probe for names.
JsonNode GltfSource::RootExtension(std::string_view name) const {
    const auto& extensions = impl_->model.extensions;
    const auto it = extensions.find(std::string(name));
    return it == extensions.end() ? JsonNode{} : JsonNode::FromNative(&it->second);
}

// An index past the end is answered like an absent extension; the two material lookups below do
// the same.
JsonNode GltfSource::NodeExtension(std::size_t node, std::string_view name) const {
    if (node >= impl_->model.nodes.size()) return {};
    const auto& extensions = impl_->model.nodes[node].extensions;
    const auto it = extensions.find(std::string(name));
    return it == extensions.end() ? JsonNode{} : JsonNode::FromNative(&it->second);
}

JsonNode GltfSource::MaterialExtension(std::size_t material, std::string_view name) const {
    if (material >= impl_->model.materials.size()) return {};
    const auto& extensions = impl_->model.materials[material].extensions;
    const auto it = extensions.find(std::string(name));
    return it == extensions.end() ? JsonNode{} : JsonNode::FromNative(&it->second);
}

// Looks at the extensions on the texture reference inside the material, where
// KHR_texture_transform is stored, not at those of the material itself.
JsonNode GltfSource::BaseColorTextureExtension(std::size_t material, std::string_view name) const {
    if (material >= impl_->model.materials.size()) return {};
    const auto& extensions = impl_->model.materials[material].pbrMetallicRoughness.baseColorTexture.extensions;
    const auto it = extensions.find(std::string(name));
    return it == extensions.end() ? JsonNode{} : JsonNode::FromNative(&it->second);
}

// The caller must have set document.format, which decides the mirror. The order of the steps
// matters, as each checks its references against what earlier ones stored. `imagesRead` is called
// once images and textures are complete; the later steps do not change them. An ImportError leaves
// the document partly filled.
void GltfSource::ReadInto(VrmDocument& document, const std::function<void()>& imagesRead, const ForEach& forEach) {
    impl_->mirror = document.format == VrmFormat::Vrm1 ? Axis::Mirror::X : Axis::Mirror::Z;
    impl_->ReadImages(document);
    impl_->ReadTextures(document);
    if (imagesRead) imagesRead();
    impl_->ReadMaterials(document);
    const auto maxJoints = impl_->ReadMeshes(document, forEach);
    impl_->ReadSkins(document);
    impl_->ReadNodes(document, maxJoints);
}

} // namespace Vrm

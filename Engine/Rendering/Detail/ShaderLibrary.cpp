/*
 * Keeps one ShaderProgram per variant key and decides when it is built. Get builds or finishes a
 * program on the calling thread, while LinkInBackground stores a pending one that a later Get
 * completes.
 */
#include "Engine/Rendering/Detail/ShaderLibrary.h"

#include "Engine/Rendering/Detail/DeviceCore.h"

namespace Engine::Detail {

namespace {
// Calls `use` with each program a draw of `material` can use, its outline pass too.
template <class Use> void ForEachVariant(const Material& material, bool skinned, bool hasTangents, Use use) {
    for (const bool outline : {false, true})
        if (!outline || HasOutline(material)) use(VariantFor(material, skinned, hasTangents, outline));
}
} // namespace

ShaderProgram& ShaderLibrary::Get(ProgramVariant variant) {
    // On a miss, operator[] inserts an empty slot. If the build throws, the catch below erases it,
    // so Has does not report a failed variant, Linking finds no null pointer, and the next Get
    // tries again.
    auto& slot = programs_[variant.Key()];
    try {
        if (!slot) slot = std::make_unique<ShaderProgram>(core_, variant);
        else if (slot->Pending()) slot->Finish(core_);
    } catch (...) {
        programs_.erase(variant.Key());
        throw;
    }
    return *slot;
}

bool ShaderLibrary::Linking(ProgramVariant variant) const {
    const auto it = programs_.find(variant.Key());
    return it != programs_.end() && it->second->Linking();
}

bool ShaderLibrary::Linking(const Material& material, bool skinned, bool hasTangents) const {
    bool linking = false;
    ForEachVariant(material, skinned, hasTangents,
                   [&](ProgramVariant variant) { linking = linking || Linking(variant); });
    return linking;
}

int ShaderLibrary::WarmUp(const Material& material, bool skinned, bool hasTangents) {
    int made = 0;
    ForEachVariant(material, skinned, hasTangents, [&](ProgramVariant variant) {
        // Asked before Get, which would insert the variant and make it look old.
        if (!Has(variant)) ++made;
        Get(variant);
    });
    return made;
}

int ShaderLibrary::LinkInBackground(UploadQueue& uploads, const Material& material, bool skinned, bool hasTangents) {
    int submitted = 0;
    ForEachVariant(material, skinned, hasTangents, [&](ProgramVariant variant) {
        // Variants still linking are in the map too, so a repeated call submits no second job for
        // them.
        if (Has(variant)) return;
        programs_.emplace(variant.Key(), ShaderProgram::LinkInBackground(core_, uploads, variant));
        ++submitted;
    });
    return submitted;
}

} // namespace Engine::Detail

#include "Scripts/DorozarIvazAvatar/AvatarLoader.h"

#include "Engine/Core/MessageTable.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Platform/FileAccess.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/DorozarIvazAvatar/LocalAvatarDecrypter.h"
#include "Scripts/HostBridge.h"
#include "Vrm/ImporterContext.h"

#include <stdexcept>

namespace DorozarIvazAvatar {

namespace {

class SupersededLoad : public std::runtime_error {
public:
    SupersededLoad() : std::runtime_error("a later avatar load replaced this one") {}
};

} // namespace

AvatarLoader::~AvatarLoader() = default;

const Engine::MessageTable* AvatarLoader::Messages() const {
    static const Engine::MessageTable table{
        Engine::MessageTable::Method("LoadVRMFromPath", &AvatarLoader::LoadVRMFromPath),
        Engine::MessageTable::Method("LoadEncryptedVRMFromPath", &AvatarLoader::LoadEncryptedVRMFromPath),
        Engine::MessageTable::Method("ClearVRM", &AvatarLoader::ClearVRM),
    };
    return &table;
}

void AvatarLoader::Awake() { avatarComponentProvider = Engine::Ref(GetComponent<AvatarComponentProvider>()); }

void AvatarLoader::LoadVrmAsync(std::vector<std::uint8_t> bytes, OnLoaded onLoaded, OnError onError, bool show) {
    if (previousImporterContext) previousImporterContext->Dispose();
    auto context = std::make_shared<Vrm::ImporterContext>(GetRuntime());
    previousImporterContext = context;
    context->ParseGlb(bytes);
    bytes = {};

    // The handlers hold their own context: a load that a later one superseded leaves the
    // registry and the newer context alone and still gets its one answer.
    std::weak_ptr<Vrm::ImporterContext> weak = context;
    Engine::Ref<AvatarLoader> self(this);
    auto superseded = [self, weak] {
        auto ctx = weak.lock();
        return !self || !ctx || ctx->Disposed() || self->previousImporterContext != ctx;
    };
    context->LoadAsync(
        [self, weak, superseded, onLoaded, onError, show] {
            if (superseded()) {
                onError(std::make_exception_ptr(SupersededLoad()));
                return;
            }
            auto ctx = weak.lock();
            if (show) ctx->ShowMeshes();
            Engine::SceneObject* root = ctx->Root();
            if (auto* registry = self->avatarComponentProvider.Get()) registry->SetAvatar(*root);
            onLoaded(*root);
        },
        [self, superseded, onError](std::exception_ptr failure) {
            if (!superseded())
                if (auto* registry = self->avatarComponentProvider.Get()) registry->DestroyAvatar();
            onError(failure);
        });
}

void AvatarLoader::LoadVRMFromPath(const std::string& path) {
    LoadVrmAsync(
        Engine::ReadFileBytes(path), [path](Engine::SceneObject&) { HostBridge::onVrmLoadedFromPath(path); },
        [path](std::exception_ptr) { HostBridge::onFailedToLoadVrmFromPath(path); }, true);
}

void AvatarLoader::LoadEncryptedVRMFromPath(const std::string& pathAndKey) {
    auto comma = pathAndKey.find(',');
    if (comma == std::string::npos) throw std::invalid_argument("LoadEncryptedVRMFromPath expects \"path,key\"");
    std::string path = pathAndKey.substr(0, comma);
    std::string rest = pathAndKey.substr(comma + 1);
    std::string key = rest.substr(0, rest.find(','));

    std::vector<std::uint8_t> plain = LocalAvatarDecrypter::Decrypt(Engine::ReadFileBytes(path), key);
    LoadVrmAsync(
        std::move(plain), [path](Engine::SceneObject&) { HostBridge::onEncryptedVrmLoadedFromPath(path); },
        [path](std::exception_ptr) { HostBridge::onFailedToLoadEncryptedVrmFromPath(path); }, true);
}

void AvatarLoader::ClearVRM() {
    if (auto* registry = avatarComponentProvider.Get()) registry->DestroyAvatar();
}

} // namespace DorozarIvazAvatar

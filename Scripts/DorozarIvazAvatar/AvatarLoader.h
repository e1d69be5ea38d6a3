#pragma once

#include "Engine/Core/Component.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Vrm {
class ImporterContext;
class ParsedGlb;
} // namespace Vrm

namespace DorozarIvazAvatar {

class AvatarComponentProvider;

// Loads VRM avatars from files (plain or encrypted) and from bytes, and reports file loads to
// the host. A file is read (and decrypted) and parsed on a worker thread; the loads then go on
// on the main thread in the order the host asked for them.
class AvatarLoader : public Engine::Component {
public:
    using Component::Component;
    ~AvatarLoader() override;

    using OnLoaded = std::function<void(Engine::SceneObject&)>;
    using OnError = std::function<void(std::exception_ptr)>;

    // Starts the build and returns; a parse failure is thrown to the caller. Every load that
    // reaches the build gets exactly one of the callbacks, also when a later load supersedes it.
    void LoadVrmAsync(std::vector<std::uint8_t> bytes, OnLoaded onLoaded, OnError onError, bool show);

    void LoadVRMFromPath(const std::string& path);
    void LoadEncryptedVRMFromPath(const std::string& pathAndKey);
    void ClearVRM();

    void Awake() override;
    const Engine::MessageTable* Messages() const override;

    const Vrm::ImporterContext* CurrentImporterContext() const { return previousImporterContext.get(); }
    // Whether a file load is still being read and parsed.
    bool ReadingFiles() const { return !fileLoads_.empty(); }

private:
    struct FileLoad;
    using ReadFile = std::function<std::vector<std::uint8_t>()>;
    void LoadFileAsync(std::string method, ReadFile read, OnLoaded onLoaded, OnError onError);
    // Starts the builds of the file loads at the front whose parse has come back.
    void StartReadyFileLoads();
    // Disposes the previous import and makes the next one.
    Vrm::ImporterContext& ReplaceContext();
    // Builds the parsed file of the current import context.
    void StartBuild(OnLoaded onLoaded, OnError onError, bool show);

    std::shared_ptr<Vrm::ImporterContext> previousImporterContext;
    Engine::Ref<AvatarComponentProvider> avatarComponentProvider;
    std::deque<std::shared_ptr<FileLoad>> fileLoads_;
};

} // namespace DorozarIvazAvatar

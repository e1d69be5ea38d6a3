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
// the host. A file is read (and decrypted) and parsed on a worker thread, bytes are parsed
// there too; the loads then go on on the main thread in the order they were asked for.
class AvatarLoader : public Engine::Component {
public:
    using Component::Component;
    ~AvatarLoader() override;

    using OnLoaded = std::function<void(Engine::SceneObject&)>;
    using OnError = std::function<void(std::exception_ptr)>;
    // A load that fails before its build (a file that does not parse has replaced the avatar on
    // show; one that cannot be read has not) gets neither of the other callbacks.
    using OnRejected = std::function<void(std::exception_ptr)>;

    // Parses on a worker and returns; the build starts on the main thread after the loads asked
    // for before this one. Every load gets exactly one of the callbacks, on the main thread: one
    // that parses onLoaded or onError (also when a later load supersedes it), one that does not
    // onRejected.
    void LoadVrmAsync(std::vector<std::uint8_t> bytes, OnLoaded onLoaded, OnError onError, bool show,
                      OnRejected onRejected);

    void LoadVRMFromPath(const std::string& path);
    void LoadEncryptedVRMFromPath(const std::string& pathAndKey);
    void ClearVRM();

    void Awake() override;
    const Engine::MessageTable* Messages() const override;

    const Vrm::ImporterContext* CurrentImporterContext() const { return previousImporterContext.get(); }
    // Whether a load is still being read and parsed.
    bool Parsing() const { return !pendingLoads_.empty(); }

private:
    struct PendingLoad;
    using ReadBytes = std::function<std::vector<std::uint8_t>()>;
    void LoadFileAsync(const std::string& method, ReadBytes read, OnLoaded onLoaded, OnError onError);
    // Reads and parses on a worker, then starts the builds that are ready, in request order.
    void QueueLoad(ReadBytes read, std::shared_ptr<PendingLoad> load);
    // Starts the builds of the loads at the front whose parse has come back.
    void StartReadyLoads();
    // Disposes the previous import and makes the next one.
    Vrm::ImporterContext& ReplaceContext();
    // Builds the parsed file of the current import context.
    void StartBuild(OnLoaded onLoaded, OnError onError, bool show);

    std::shared_ptr<Vrm::ImporterContext> previousImporterContext;
    Engine::Ref<AvatarComponentProvider> avatarComponentProvider;
    std::deque<std::shared_ptr<PendingLoad>> pendingLoads_;
};

} // namespace DorozarIvazAvatar

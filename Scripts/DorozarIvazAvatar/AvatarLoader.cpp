#include "Scripts/DorozarIvazAvatar/AvatarLoader.h"

#include "Engine/Core/FileAccess.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/MessageTable.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Platform/BackgroundFrees.h"
#include "Engine/Platform/WorkerPool.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/DorozarIvazAvatar/LocalAvatarDecrypter.h"
#include "Scripts/HostBridge.h"
#include "Vrm/ImporterContext.h"
#include "Vrm/ParsedGlb.h"

#include <optional>
#include <stdexcept>
#include <utility>

namespace DorozarIvazAvatar {

namespace {

class SupersededLoad : public std::runtime_error {
public:
    SupersededLoad() : std::runtime_error("a later avatar load replaced this one") {}
};

class LoaderGone : public std::runtime_error {
public:
    LoaderGone() : std::runtime_error("the avatar loader went away before the build started") {}
};

// Once the frame that answered a build has swept the avatar it replaced, and the workers have
// freed what the load and that avatar handed them, the freed pages go back to the system.
void TrimHeapAfterLoad(Engine::Runtime& runtime) {
    runtime.Post([&runtime] { runtime.Service<Engine::BackgroundFrees>().TrimHeapAfterFrees(); });
}

// A parsed file that no build took is freed on a worker: a large one takes milliseconds.
void FreeParsed(Engine::Runtime& runtime, std::optional<Vrm::ParsedGlb>& parsed) {
    if (parsed) runtime.Service<Engine::BackgroundFrees>().Free(*std::exchange(parsed, std::nullopt));
}

std::string Describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace

// A load from its request to the start of its build.
struct AvatarLoader::PendingLoad {
    OnLoaded onLoaded;
    OnError onError;
    OnRejected onRejected;
    bool show = true;
    // Set on the main thread when the worker's result comes back.
    std::optional<Vrm::ParsedGlb> parsed;
    bool readFailed = false;
};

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

Vrm::ImporterContext& AvatarLoader::ReplaceContext() {
    if (previousImporterContext) previousImporterContext->Dispose();
    previousImporterContext = std::make_shared<Vrm::ImporterContext>(GetRuntime());
    return *previousImporterContext;
}

void AvatarLoader::LoadVrmAsync(std::vector<std::uint8_t> bytes, OnLoaded onLoaded, OnError onError, bool show,
                                OnRejected onRejected) {
    auto load = std::make_shared<PendingLoad>();
    load->onLoaded = std::move(onLoaded);
    load->onError = std::move(onError);
    load->onRejected = std::move(onRejected);
    load->show = show;
    QueueLoad([bytes = std::move(bytes)]() mutable { return std::move(bytes); }, std::move(load));
}

void AvatarLoader::StartBuild(OnLoaded onLoaded, OnError onError, bool show) {
    // The handlers hold their own context: a load that a later one superseded leaves the
    // registry and the newer context alone and still gets its one answer.
    std::weak_ptr<Vrm::ImporterContext> weak = previousImporterContext;
    Engine::Ref<AvatarLoader> self(this);
    auto superseded = [self, weak] {
        auto ctx = weak.lock();
        return !self || !ctx || ctx->Disposed() || self->previousImporterContext != ctx;
    };
    Engine::Runtime* runtime = &GetRuntime();
    previousImporterContext->LoadAsync(
        [self, weak, superseded, onLoaded, onError, show, runtime] {
            TrimHeapAfterLoad(*runtime);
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
        [self, superseded, onError, runtime](std::exception_ptr failure) {
            TrimHeapAfterLoad(*runtime);
            if (!superseded())
                if (auto* registry = self->avatarComponentProvider.Get()) registry->DestroyAvatar();
            onError(failure);
        });
}

void AvatarLoader::LoadFileAsync(const std::string& method, ReadBytes read, OnLoaded onLoaded, OnError onError) {
    auto load = std::make_shared<PendingLoad>();
    load->onLoaded = std::move(onLoaded);
    load->onError = std::move(onError);
    load->onRejected = [what = Owner().Name() + "." + method + " failed: "](std::exception_ptr failure) {
        Engine::Log::Error(what + Describe(failure));
    };
    QueueLoad(std::move(read), std::move(load));
}

void AvatarLoader::QueueLoad(ReadBytes read, std::shared_ptr<PendingLoad> load) {
    pendingLoads_.push_back(load);
    // A build still in progress is superseded now, as when the parse ran here; the avatar on
    // show stays until this load has been read and parsed.
    if (previousImporterContext && !previousImporterContext->Root()) previousImporterContext->Dispose();
    Engine::Runtime* runtime = &GetRuntime();
    Engine::Ref<AvatarLoader> self(this);
    // The worker touches no engine object: its result travels in the posted action.
    Engine::WorkerPool& pool = runtime->Service<Engine::WorkerPool>();
    pool.Submit([runtime, self, load, read = std::move(read), &pool] {
        std::optional<Vrm::ParsedGlb> parsed;
        bool readFailed = false;
        // The file's bytes are freed after the result is posted: their pages take milliseconds to
        // give back, which the build need not wait for.
        std::vector<std::uint8_t> bytes;
        try {
            bytes = read();
            parsed = Vrm::ParsedGlb::Parse(bytes, &pool);
        } catch (...) {
            parsed = Vrm::ParsedGlb::Failed(std::current_exception());
            readFailed = true;
        }
        runtime->Post([runtime, self, load, parsed = std::move(parsed), readFailed]() mutable {
            load->parsed = std::move(parsed);
            load->readFailed = readFailed;
            if (AvatarLoader* loader = self.Get()) {
                loader->StartReadyLoads();
                return;
            }
            // Without the loader a load still gets its one answer.
            if (readFailed || !load->parsed->Ok()) load->onRejected(load->parsed->Failure());
            else load->onError(std::make_exception_ptr(LoaderGone()));
            FreeParsed(*runtime, load->parsed);
        });
    });
}

void AvatarLoader::StartReadyLoads() {
    while (!pendingLoads_.empty() && pendingLoads_.front()->parsed) {
        const std::shared_ptr<PendingLoad> load = pendingLoads_.front();
        pendingLoads_.pop_front();
        struct FreeAfter {
            Engine::Runtime& runtime;
            std::optional<Vrm::ParsedGlb>& parsed;
            ~FreeAfter() { FreeParsed(runtime, parsed); }
        } freeAfter{GetRuntime(), load->parsed};
        // A file that cannot be read leaves the current avatar alone; one that does not parse
        // has already replaced it. Neither gets onLoaded or onError.
        if (load->readFailed) {
            load->onRejected(load->parsed->Failure());
            continue;
        }
        // A later request waits behind this one: it supersedes this load before its build.
        if (load->parsed->Ok() && !pendingLoads_.empty()) {
            load->onError(std::make_exception_ptr(SupersededLoad()));
            continue;
        }
        try {
            ReplaceContext().ParseGlb(*load->parsed);
        } catch (...) {
            load->onRejected(std::current_exception());
            continue;
        }
        StartBuild(std::move(load->onLoaded), std::move(load->onError), load->show);
    }
}

void AvatarLoader::LoadVRMFromPath(const std::string& path) {
    LoadFileAsync(
        "LoadVRMFromPath", [path] { return Engine::ReadFileBytes(path); },
        [path](Engine::SceneObject&) { HostBridge::onVrmLoadedFromPath(path); },
        [path](std::exception_ptr) { HostBridge::onFailedToLoadVrmFromPath(path); });
}

void AvatarLoader::LoadEncryptedVRMFromPath(const std::string& pathAndKey) {
    auto comma = pathAndKey.find(',');
    if (comma == std::string::npos) throw std::invalid_argument("LoadEncryptedVRMFromPath expects \"path,key\"");
    std::string path = pathAndKey.substr(0, comma);
    std::string rest = pathAndKey.substr(comma + 1);
    std::string key = rest.substr(0, rest.find(','));
    LoadFileAsync(
        "LoadEncryptedVRMFromPath",
        [path, key] { return LocalAvatarDecrypter::Decrypt(Engine::ReadFileBytes(path), key); },
        [path](Engine::SceneObject&) { HostBridge::onEncryptedVrmLoadedFromPath(path); },
        [path](std::exception_ptr) { HostBridge::onFailedToLoadEncryptedVrmFromPath(path); });
}

void AvatarLoader::ClearVRM() {
    if (auto* registry = avatarComponentProvider.Get()) registry->DestroyAvatar();
}

} // namespace DorozarIvazAvatar

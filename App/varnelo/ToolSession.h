#pragma once

#include "ExitCode.h"
#include "FrameLoop.h"
#include "ProgressBar.h"
#include "ToolOptions.h"

#include "ApiClient/V1/Client/Callbacks.h"
#include "ApiClient/V1/Client/VarneloApiClient.h"
#include "ApiClient/V1/VarneloClientManager.h"
#include "Engine/Core/Runtime.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

// The runtime, the library's manager set up from the command line, and a way to wait for a
// handle while the frames run.
class ToolSession {
public:
    explicit ToolSession(const ToolOptions& options);

    Engine::Runtime& Runtime() { return runtime_; }
    Tessaly::Varnelo::ApiClient::V1::VarneloClientManager& Manager() { return *manager_; }
    const ToolOptions& Options() const { return options_; }

    // An API client for --token; UsageError without one.
    std::shared_ptr<Tessaly::Varnelo::ApiClient::V1::VarneloApiClient> ApiClient() const;

    // Runs frames until the handle finished; prints a failure and returns its exit code.
    template <class T>
    int Await(const std::shared_ptr<Tessaly::Varnelo::ApiClient::V1::Callbacks<T>>& handle,
              ProgressBar* bar = nullptr) {
        RunFrames(
            runtime_, [&] { return !handle->KeepWaiting(); },
            [&] {
                if (bar && handle->KeepWaiting()) bar->Show(handle->CurrentProgress());
            });
        if (bar) {
            if (handle->IsCompleted()) bar->Show(1.0f);
            bar->Finish();
        }
        return handle->HasError() ? ReportFailure(handle->Error()) : ExitCode::Success;
    }

    // stderr: the failure in words ("cannot connect to BASE: why" when the service was not
    // reached); 1 for a service failure, 3 for anything else.
    int ReportFailure(std::exception_ptr error) const;

private:
    ToolOptions options_;
    Engine::Runtime runtime_;
    Tessaly::Varnelo::ApiClient::V1::VarneloClientManager* manager_ = nullptr;
};

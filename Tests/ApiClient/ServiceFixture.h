#pragma once

#include "ApiClient/V1/PreferenceSetting.h"
#include "ApiClient/V1/VarneloClientManager.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Net/WebRequestSystem.h"
#include "Engine/Platform/SystemBrowser.h"
#include "Tests/Support/Wait.h"
#include "Tools/varnelo-devserver/DevServer.h"
#include "Tools/varnelo-devserver/SettingsFile.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ServiceTests {

inline const char* SettingsFile() { return STAGE_SOURCE_DIR "/Assets/Settings/VarneloSettings.json"; }

inline VarneloDevServer::DevServer::Options StandInOptions() {
    VarneloDevServer::DevServer::Options options;
    VarneloDevServer::ReadSettingsFile(SettingsFile(), options);
    return options;
}

// A copy of the stored error when it has type E; its message either way.
template <class E> std::optional<E> As(std::exception_ptr error, std::string* message = nullptr) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const E& e) {
        if (message) *message = e.what();
        return e;
    } catch (const std::exception& e) {
        if (message) *message = e.what();
    } catch (...) {}
    return std::nullopt;
}

// A runtime with the library's manager (from the shipped resource template) pointed at an
// in-process stand-in, and a browser that only records the pages it was asked to open.
class ServiceTest : public ::testing::Test {
protected:
    ServiceTest() : server(StandInOptions()) {
        server.Start();
        Tessaly::Varnelo::ApiClient::V1::VarneloClientManager::RegisterComponents(runtime.Registry());
        manager = &Tessaly::Varnelo::ApiClient::V1::VarneloClientManager::Instance();
        manager->ApiBasePath(server.BaseUrl());
        Engine::SystemBrowser::Of(runtime).SetOpener([this](const std::string& url) { opened.push_back(url); });
    }

    // Frames until `done` holds, within the time limit for a wait. Transfers and the decrypting
    // workers move in real time, so a frame without transfers sleeps a little.
    bool RunUntil(const std::function<bool()>& done) {
        auto& pump = Engine::WebRequestSystem::Install(runtime);
        return StageTest::WaitUntil(done, [&] {
            runtime.RunFrame(1.0f / 60.0f);
            if (pump.ActiveCount() > 0) pump.WaitForActivity(std::chrono::milliseconds(10));
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }

    Engine::Runtime runtime;
    VarneloDevServer::DevServer server;
    Tessaly::Varnelo::ApiClient::V1::VarneloClientManager* manager = nullptr;
    std::vector<std::string> opened;
};

} // namespace ServiceTests

#include "ApiClient/V1/Client/OAuthClient.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Platform/SystemBrowser.h"
#include "Fuzz/QuietLog.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace Tessaly::Varnelo::ApiClient::V1;

namespace {

// The value of the state parameter in the page the client opened.
std::string StateOf(const std::string& page) {
    const std::size_t at = page.find("&state=");
    return at == std::string::npos ? std::string() : page.substr(at + 7);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

} // namespace

// The redirect the host hands back after the sign-in page: a whole redirect address or its query,
// delivered to a client that opened a page (twice, as a repeated delivery would). "{state}" in the
// input stands for the state that page carried, so the exchange is reached too; it goes nowhere,
// as the client has no request runner.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLog();
    // The page opener belongs to a runtime: the one current on this thread.
    static Engine::Runtime runtime;
    std::string page;
    Engine::SystemBrowser::Of(runtime).SetOpener([&page](const std::string& url) { page = url; });
    auto setting = std::make_shared<PreferenceSetting>();
    setting->ClientId = "fuzz-client";
    setting->ClientSecret = "fuzz-secret";
    setting->RedirectUri = "http://127.0.0.1:47615/varnelo/callback";
    OAuthClient client("http://127.0.0.1:9", setting, nullptr);
    client.OpenOAuthPage();
    Engine::SystemBrowser::Of(runtime).SetOpener(nullptr);

    std::string redirect(reinterpret_cast<const char*>(data), size);
    ReplaceAll(redirect, "{state}", StateOf(page));
    const std::size_t mark = redirect.find('?');
    const std::string query = mark == std::string::npos ? redirect : redirect.substr(mark + 1);
    client.SetQueryParameter(query);
    client.SetQueryParameter(query);
    return 0;
}

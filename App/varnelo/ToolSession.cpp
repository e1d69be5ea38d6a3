/*
 * Connects the parsed options to the client library for one run. The constructor registers the
 * library's components in the runtime and then applies the settings file and base address to the
 * manager; ApiClient builds clients from the token, and ReportFailure turns a failure passed on by
 * Await into a line on stderr and an exit code.
 */
#include "ToolSession.h"

#include "ApiClient/V1/PreferenceSetting.h"
#include "ApiClient/V1/Result/ApiFailureException.h"
#include "ApiClient/V1/Result/FailureText.h"

using namespace Tessaly::Varnelo::ApiClient::V1;

ToolSession::ToolSession(const ToolOptions& options) : options_(options) {
    VarneloClientManager::RegisterComponents(runtime_.Registry());
    manager_ = &VarneloClientManager::Instance();
    if (options_.settings) manager_->DefaultSetting(PreferenceSetting::Load(*options_.settings));
    if (options_.base) manager_->ApiBasePath(*options_.base);
}

std::shared_ptr<VarneloApiClient> ToolSession::ApiClient() const {
    // Checked when a client is asked for and not in Parse, so commands that need no token run
    // without one.
    if (!options_.token || options_.token->empty()) throw UsageError(options_.command + " needs --token ACCESS_TOKEN");
    return std::make_shared<VarneloApiClient>(*options_.token);
}

int ToolSession::ReportFailure(std::exception_ptr error) const {
    try {
        // Rethrowing lets the handlers sort the error by type; the pointer must not be null.
        std::rethrow_exception(error);
    } catch (const ApiFailureException& failure) {
        // No HTTP status: the service was never reached, and the transport says why.
        if (failure.StatusCode() == 0)
            std::fprintf(stderr, "varnelo: cannot connect to %s: %s\n", manager_->ApiBasePath().c_str(),
                         failure.Detail().c_str());
        else std::fprintf(stderr, "varnelo: %s\n", FailureText(error).c_str());
        return ExitCode::ServiceFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnelo: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "varnelo: an unknown error\n");
    }
    return ExitCode::OtherFailure;
}

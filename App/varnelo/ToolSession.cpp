#include "ToolSession.h"

#include "ApiClient/V1/PreferenceSetting.h"
#include "ApiClient/V1/Result/ApiFailureException.h"
#include "ApiClient/V1/Result/ExceptionText.h"

using namespace Tessaly::Varnelo::ApiClient::V1;

ToolSession::ToolSession(const ToolOptions& options) : options_(options) {
    VarneloClientManager::RegisterComponents(runtime_.Registry());
    manager_ = &VarneloClientManager::Instance();
    if (options_.settings) manager_->DefaultSetting(PreferenceSetting::Load(*options_.settings));
    if (options_.base) manager_->ApiBasePath(*options_.base);
}

std::shared_ptr<VarneloApiClient> ToolSession::ApiClient() const {
    if (!options_.token || options_.token->empty()) throw UsageError(options_.command + " needs --token ACCESS_TOKEN");
    return std::make_shared<VarneloApiClient>(*options_.token);
}

int ToolSession::ReportFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiFailureException& failure) {
        std::fprintf(stderr, "%s\n", failure.ToString().c_str());
        return ExitCode::ServiceFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnelo: %s\n", DescribeException(e).c_str());
    } catch (...) {
        std::fprintf(stderr, "varnelo: an unknown error\n");
    }
    return ExitCode::OtherFailure;
}

#include "ApiClient/V1/Result/ApiErrorDto.h"
#include "ApiClient/V1/Result/DateTime.h"
#include "ApiClient/V1/Result/ItemBoxCapacityDto.h"
#include "ApiClient/V1/Result/ItemMetadataDto.h"
#include "ApiClient/V1/Result/JsonResultParser.h"
#include "ApiClient/V1/Result/OAuthTokensDto.h"
#include "ApiClient/V1/Result/PostItemIdDto.h"
#include "ApiClient/V1/Result/UserProfileDto.h"
#include "Fuzz/QuietLog.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

using namespace Tessaly::Varnelo::ApiClient::V1;

namespace {

// Decodes and converts as the response pipeline does; a decoding or conversion error is the
// answer's failure, anything else is a finding.
template <class Dto> void Single(const JsonResultParser& parser, const std::string& text) {
    try {
        (void)parser.Parse<Dto>(text).ConvertTo();
    } catch (const std::exception&) {}
}

template <class Dto> void List(const JsonResultParser& parser, const std::string& text) {
    try {
        for (const Dto& dto : parser.ParseToArray<Dto>(text)) (void)dto.ConvertTo();
    } catch (const std::exception&) {}
}

} // namespace

// Every answer shape over the same bytes, the error body, and the text as a date-time.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const JsonResultParser parser;
    Single<UserProfileDto>(parser, text);
    Single<ItemBoxCapacityDto>(parser, text);
    Single<PostItemIdDto>(parser, text);
    Single<OAuthTokensDto>(parser, text);
    Single<ItemMetadataDto>(parser, text);
    List<ItemMetadataDto>(parser, text);
    List<UserProfileDto>(parser, text);
    for (std::int32_t status : {0, 401, 502}) (void)ApiErrorDto::FromJson(text).ToException(status).ToString();
    try {
        (void)DateTime::Parse(text).ToIsoString();
    } catch (const DateTimeFormatError&) {
    } catch (const DateTimeRangeError&) {}
    return 0;
}

#include "ApiClient/V1/Result/DateTime.h"

#include <date/date.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <locale>
#include <optional>
#include <regex>
#include <sstream>

namespace Tessaly::Varnelo::ApiClient::V1 {

namespace {

using TimePoint = DateTime::TimePoint;

// One format, consuming the whole text. The date library leaves its seconds unset when it cannot
// read them, which GCC sees; Parse checks the shape first, so they are always read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
std::optional<TimePoint> TryParse(std::string_view text, const char* format) {
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    TimePoint value;
    in >> date::parse(format, value);
    if (in.fail() || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
    return value;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

std::optional<TimePoint> TryFormats(std::string_view text, std::initializer_list<const char*> formats) {
    for (const char* format : formats)
        if (auto value = TryParse(text, format)) return value;
    return std::nullopt;
}

// Where an offset designator begins after the time of day, or npos.
std::size_t OffsetStart(std::string_view text) {
    std::size_t time = text.find_first_of("T ");
    if (time == std::string_view::npos) return std::string_view::npos;
    std::size_t sign = text.find_first_of("+-", time);
    return sign;
}

// The year is checked before the whole text is read: a far date would overflow the nanosecond
// count inside the read. The text is well formed: it starts with four digits.
void CheckYear(std::string_view text) {
    int year = 0;
    std::from_chars(text.data(), text.data() + 4, year);
    if (year < DateTime::FirstYear || year > DateTime::LastYear)
        throw DateTimeRangeError("date-time \"" + std::string(text) + "\" is outside the years " +
                                 std::to_string(DateTime::FirstYear) + " to " + std::to_string(DateTime::LastYear));
}

// The shapes Parse takes, checked before the date library reads them: it reads a seconds field it
// cannot make out as a number that is not one (NaN), and converting that is undefined.
bool WellFormed(std::string_view text) {
    static const std::regex shape(R"(\d{4}-\d{2}-\d{2}([T ]\d{2}:\d{2}(:\d{2}(\.\d+)?)?([Zz]|[+-]\d{2}(:?\d{2})?)?)?)");
    return std::regex_match(text.begin(), text.end(), shape);
}

} // namespace

DateTime DateTime::Parse(std::string_view text) {
    if (!WellFormed(text)) throw DateTimeFormatError("not an ISO 8601 date-time: \"" + std::string(text) + "\"");
    CheckYear(text);
    std::optional<TimePoint> value;
    DateTimeKind kind = DateTimeKind::Unspecified;
    if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) {
        kind = DateTimeKind::Utc;
        text.remove_suffix(1);
        value = TryFormats(text, {"%Y-%m-%dT%H:%M:%S", "%Y-%m-%d %H:%M:%S", "%Y-%m-%dT%H:%M", "%Y-%m-%d %H:%M"});
    } else if (OffsetStart(text) != std::string_view::npos) {
        kind = DateTimeKind::Local;
        value = TryFormats(text, {"%Y-%m-%dT%H:%M:%S%Ez", "%Y-%m-%dT%H:%M:%S%z", "%Y-%m-%d %H:%M:%S%Ez",
                                  "%Y-%m-%d %H:%M:%S%z", "%Y-%m-%dT%H:%M%Ez", "%Y-%m-%dT%H:%M%z"});
    } else {
        value = TryFormats(text,
                           {"%Y-%m-%dT%H:%M:%S", "%Y-%m-%d %H:%M:%S", "%Y-%m-%dT%H:%M", "%Y-%m-%d %H:%M", "%Y-%m-%d"});
    }
    if (!value) throw DateTimeFormatError("not an ISO 8601 date-time: \"" + std::string(text) + "\"");
    return DateTime(*value, kind);
}

namespace {

// Date and time of day with only the fraction digits that are not zero.
std::string Wall(DateTime::TimePoint value) {
    std::string text = date::format("%FT%T", value);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

} // namespace

std::string DateTime::ToIsoString() const {
    switch (kind_) {
    case DateTimeKind::Utc: return Wall(value_) + "Z";
    case DateTimeKind::Unspecified: return Wall(value_);
    case DateTimeKind::Local: break;
    }
    std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(value_));
    std::tm local{};
    localtime_r(&seconds, &local);
    auto offset = std::chrono::seconds(local.tm_gmtoff);
    long minutes = static_cast<long>(local.tm_gmtoff / 60);
    char designator[40];
    std::snprintf(designator, sizeof designator, "%c%02ld:%02ld", minutes < 0 ? '-' : '+', std::labs(minutes) / 60,
                  std::labs(minutes) % 60);
    return Wall(value_ + offset) + designator;
}

} // namespace Tessaly::Varnelo::ApiClient::V1

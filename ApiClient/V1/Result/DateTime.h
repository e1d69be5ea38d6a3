#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Tessaly::Varnelo::ApiClient::V1 {

enum class DateTimeKind { Unspecified, Utc, Local };

class DateTimeFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A well-formed date-time or lifetime that lies outside what a DateTime or an instant can hold.
class DateTimeRangeError : public std::range_error {
public:
    using std::range_error::range_error;
};

// A date-time as the service writes it. A UTC designator ("Z") gives a Utc value, an explicit
// offset the same instant as a Local value, no designator an Unspecified value.
class DateTime {
public:
    using TimePoint = std::chrono::sys_time<std::chrono::nanoseconds>;
    // The whole years that nanoseconds since 1970 in 64 bits hold, with months to spare for offsets.
    static constexpr int FirstYear = 1678;
    static constexpr int LastYear = 2261;

    DateTime() = default;
    DateTime(TimePoint value, DateTimeKind kind) : value_(value), kind_(kind) {}

    // ISO 8601: date, "T" (or a space), time with optional fraction, optional "Z" or +hh:mm / +hhmm /
    // +hh offset; a bare date is midnight. Throws DateTimeFormatError for anything else, and
    // DateTimeRangeError for a date outside FirstYear..LastYear.
    static DateTime Parse(std::string_view text);

    // Utc and Local: the instant. Unspecified: the wall-clock reading counted as if it were UTC.
    TimePoint Value() const { return value_; }
    DateTimeKind Kind() const { return kind_; }

    // ISO 8601 back: "...Z" for Utc, the device's offset for Local, no designator for Unspecified.
    std::string ToIsoString() const;

    bool operator==(const DateTime&) const = default;

private:
    TimePoint value_{};
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

} // namespace Tessaly::Varnelo::ApiClient::V1

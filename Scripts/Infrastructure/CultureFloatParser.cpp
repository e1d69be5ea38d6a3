/*
 * Rewrites a number from a culture's notation into the plain form std::from_chars accepts, then
 * converts that. Parse reads the sign, ReadMantissa the digits and separators, ReadExponent the
 * power of ten, and they share one Scanner position and one PlainNumber, so they must run in that
 * order. With a comma as decimal and a point as group separator, "-1.234,5e2" becomes "-1234.5e2"
 * and gives -123450.
 */
#include "Scripts/Infrastructure/CultureFloatParser.h"

#include "Scripts/Infrastructure/NumberCulture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace {

// Plain ASCII white space only; a no-break space is not skipped, even though a culture may group
// with it.
bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor over the text that knows the culture's separators.
class Scanner {
public:
    Scanner(std::string_view text, const NumberFormat& format) : text_(text), format_(format) {}

    bool AtEnd() const { return pos_ == text_.size(); }
    // Gives a null character at the end, so the digit loops stop there without a check of their
    // own.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    void Skip(std::size_t n = 1) { pos_ += n; }
    // An empty token must not match, since every text starts with it.
    bool At(std::string_view token) const { return !token.empty() && text_.substr(pos_).starts_with(token); }
    bool DigitAfter(std::string_view token) const {
        std::size_t next = pos_ + token.size();
        return next < text_.size() && IsDigit(text_[next]);
    }
    void SkipWhiteSpace() {
        while (!AtEnd() && IsWhiteSpace(Peek())) Skip();
    }
    const NumberFormat& Format() const { return format_; }

private:
    std::string_view text_;
    const NumberFormat& format_;
    std::size_t pos_ = 0;
};

// The number in the plain form from_chars reads, with what is needed to tell an overflow
// from an underflow when the value does not fit.
struct PlainNumber {
    std::string text;        // [-]digits[.digits][e[-]digits]
    // 123.4 gives 3, 0.5 gives 0 and 0.0012 gives -2.
    long long magnitude = 0; // decimal exponent of the first significant digit, plus one
    bool allZero = true;
};

bool ReadMantissa(Scanner& s, PlainNumber& out) {
    bool anyDigit = false;
    long long integerSignificant = 0;
    while (!s.AtEnd()) {
        if (IsDigit(s.Peek())) {
            char c = s.Peek();
            out.text += c;
            if (c != '0') out.allZero = false;
            // Leading zeros do not count but later ones do: "007" adds 1, "100" adds 3.
            if (!out.allZero) ++integerSignificant;
            anyDigit = true;
            s.Skip();
        } else if (anyDigit && !s.At(s.Format().decimalSeparator) && s.At(s.Format().groupSeparator) &&
                   s.DigitAfter(s.Format().groupSeparator)) {
            // Group sizes are not checked, so "1,2,3" reads as 123. The culture therefore matters:
            // "0,5" is 0.5 where the comma is the decimal separator, but 5 where it groups. A
            // separator with no digit after it ends the mantissa, and Parse then rejects the rest.
            s.Skip(s.Format().groupSeparator.size());
        } else {
            break;
        }
    }
    long long leadingFractionZeros = 0;
    if (s.At(s.Format().decimalSeparator)) {
        s.Skip(s.Format().decimalSeparator.size());
        out.text += '.';
        while (IsDigit(s.Peek())) {
            char c = s.Peek();
            out.text += c;
            if (out.allZero && c == '0') ++leadingFractionZeros;
            if (c != '0') out.allZero = false;
            anyDigit = true;
            s.Skip();
        }
    }
    out.magnitude = integerSignificant > 0 ? integerSignificant : -leadingFractionZeros;
    return anyDigit;
}

bool ReadExponent(Scanner& s, PlainNumber& out) {
    // Having no exponent is a success; a marker without digits after it is a failure.
    if (s.Peek() != 'e' && s.Peek() != 'E') return true;
    s.Skip();
    bool negative = false;
    if (s.Peek() == '+' || s.Peek() == '-') {
        negative = s.Peek() == '-';
        s.Skip();
    }
    if (!IsDigit(s.Peek())) return false;
    // Beyond this every value is out of range either way, so the exponent need not be exact.
    constexpr long long cap = 1'000'000'000'000'000;
    long long exponent = 0;
    while (IsDigit(s.Peek())) {
        // The cap is applied at each digit, so the product stays near 1e16 at most and cannot
        // overflow a long long.
        exponent = std::min(cap, exponent * 10 + (s.Peek() - '0'));
        s.Skip();
    }
    if (negative) exponent = -exponent;
    out.text += 'e';
    out.text += std::to_string(exponent);
    out.magnitude += exponent;
    return true;
}

} // namespace

std::optional<float> CultureFloatParser::Parse(std::string_view text, Engine::Runtime& runtime) {
    return Parse(text, NumberCulture::Of(runtime).Format());
}

std::optional<float> CultureFloatParser::Parse(std::string_view text, const NumberFormat& format) {
    Scanner s(text, format);
    PlainNumber number;
    s.SkipWhiteSpace();
    bool negative = false;
    if (s.Peek() == '+' || s.Peek() == '-') {
        negative = s.Peek() == '-';
        s.Skip();
    }
    // Only the minus is copied, because from_chars does not accept a leading plus.
    if (negative) number.text += '-';
    if (!ReadMantissa(s, number) || !ReadExponent(s, number)) return std::nullopt;
    s.SkipWhiteSpace();
    if (!s.AtEnd()) return std::nullopt;

    float value = 0;
    const char* first = number.text.data();
    const char* last = first + number.text.size();
    auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars reports overflow and underflow with the same error, so the magnitude decides:
    // 1e-60 has -59 and becomes zero, 1e60 has 61 and gives nullopt. The allZero test covers a
    // text like "0e99", whose magnitude of 99 would otherwise look like an overflow.
    if (error == std::errc::result_out_of_range && (number.allZero || number.magnitude <= 0))
        return negative ? -0.0f : 0.0f; // too small for single precision
    if (error != std::errc{} || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

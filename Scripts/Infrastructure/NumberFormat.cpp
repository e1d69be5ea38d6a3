#include "Scripts/Infrastructure/NumberFormat.h"

#include <langinfo.h>
#include <locale.h>

std::optional<NumberFormat> NumberFormat::FromLocale(const std::string& localeName) {
    // A locale object of its own, so the process-wide C locale (and with it printf) stays "C".
    locale_t locale = newlocale(LC_NUMERIC_MASK, localeName.c_str(), static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return std::nullopt;
    const char* radix = nl_langinfo_l(RADIXCHAR, locale);
    const char* group = nl_langinfo_l(THOUSEP, locale);
    std::string decimalSeparator(radix && *radix ? radix : ".");
    std::string groupSeparator(group && *group ? group : "");
    freelocale(locale);
    if (groupSeparator.empty()) groupSeparator = std::string(1, decimalSeparator == "," ? '.' : ',');
    return NumberFormat{std::move(decimalSeparator), std::move(groupSeparator)};
}

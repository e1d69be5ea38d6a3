#include "Scripts/Infrastructure/NumberFormat.h"

#include <langinfo.h>
#include <locale.h>

std::optional<NumberFormat> NumberFormat::FromLocale(const std::string& localeName) {
    // A locale object of its own, so the process-wide C locale (and with it printf) stays "C".
    locale_t locale = newlocale(LC_NUMERIC_MASK, localeName.c_str(), static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return std::nullopt;
    NumberFormat format;
    const char* radix = nl_langinfo_l(RADIXCHAR, locale);
    const char* group = nl_langinfo_l(THOUSEP, locale);
    if (radix && *radix) format.decimalSeparator = radix;
    if (group && *group)
        format.groupSeparator = group;
    else if (format.decimalSeparator == ",")
        format.groupSeparator = ".";
    freelocale(locale);
    return format;
}

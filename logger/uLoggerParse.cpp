#include "logger/uLoggerParse.h"

#include <charconv>
#include <cstring>
#include <string>

namespace loggerparse {

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

bool sameWord(const char* begin, const char* end, const char* word)
{
    const std::size_t length = std::strlen(word);
    if (std::size_t(end - begin) != length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (lower(begin[i]) != word[i])
            return false;
    }
    return true;
}

// The texts that mean "no reading": NaN, NA and a lone dash (the empty field is handled
// before, -999 and -9999 after reading the number).
bool isMissingMarker(const char* begin, const char* end)
{
    return sameWord(begin, end, "nan") || sameWord(begin, end, "na") ||
           (end - begin == 1 && *begin == '-');
}

// std::from_chars on the number with "." as its decimal separator and without a sign.
bool slowNumber(const char* begin, const char* end, double& value)
{
    std::string text(begin, end);
    for (char& c : text) {
        if (c == ',')
            c = '.';
    }
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

} // namespace

// ReadLoggerValue for every form: spaces, a "+", an exponent, many digits, the missing-value
// texts.
LoggerValueKind readAnyValue(const char* begin, const char* end, bool decimalComma, double& value)
{
    TrimLoggerField(begin, end);
    if (begin == end)
        return LoggerValueKind::Missing;
    const char* p = begin;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    const char* digitsBegin = p;
    std::uint64_t mantissa = 0;
    int digits = 0; // significant digits in the mantissa, leading zeros not counted
    int decimals = 0;
    bool anyDigit = false;
    for (; p < end && isDigit(*p); ++p) {
        anyDigit = true;
        if (mantissa != 0 || *p != '0')
            ++digits;
        mantissa = mantissa * 10 + std::uint64_t(*p - '0');
    }
    if (p < end && (*p == '.' || (decimalComma && *p == ','))) {
        for (++p; p < end && isDigit(*p); ++p) {
            anyDigit = true;
            if (mantissa != 0 || *p != '0')
                ++digits;
            mantissa = mantissa * 10 + std::uint64_t(*p - '0');
            ++decimals;
        }
    }
    if (!anyDigit)
        return isMissingMarker(begin, end) ? LoggerValueKind::Missing : LoggerValueKind::Bad;
    int exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negativeExponent = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+'))
            ++p;
        if (p == end || !isDigit(*p))
            return LoggerValueKind::Bad;
        for (; p < end && isDigit(*p); ++p)
            exponent = exponent < 100000 ? exponent * 10 + (*p - '0') : exponent;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (p != end)
        return LoggerValueKind::Bad;

    // Up to 15 significant digits and a power of ten that a double holds: one correctly
    // rounded operation on exact operands gives the nearest double.
    const int scale = exponent - decimals;
    if (digits <= 15 && scale >= -22 && scale <= 22) {
        const double whole = double(mantissa);
        value = scale < 0 ? whole / exactPowersOfTen[-scale] : whole * exactPowersOfTen[scale];
    } else if (!slowNumber(digitsBegin, end, value)) {
        return LoggerValueKind::Bad;
    }
    if (negative)
        value = -value;
    return value == -999 || value == -9999 ? LoggerValueKind::Missing : LoggerValueKind::Number;
}

} // namespace loggerparse

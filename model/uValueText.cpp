/*
 * Converts between text and numbers for the zone model. TryFloatValue reads a decimal number and
 * reports malformed text; FloatValue reads such text as 0. IntegerValue reads a signed 32-bit
 * integer in decimal or hexadecimal and throws ConversionError on any fault. FixedChars writes a
 * double with a fixed count of decimals into a caller's buffer of FixedCharsCapacity chars, and
 * FixedText wraps it in a QString. The readers skip only leading ASCII spaces and reject any
 * trailing character.
 */
#include "model/uValueText.h"

#include "model/uErrors.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

bool isDigit(QChar c)
{
    // Only ASCII digits count; other Unicode digits make the text malformed.
    return c >= u'0' && c <= u'9';
}

int hexDigit(QChar c)
{
    if (isDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// True when `value` lies exactly halfway between two neighbours with `decimals`
// digits. value * 2 * 10^d is then an odd integer; since 5^d is odd, that holds when
// the lowest set bit of the binary value has weight 2^-(d + 1).
bool isExactHalf(double value, int decimals)
{
    if (value == 0 || !std::isfinite(value))
        return false;
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(value), &exponent);
    // frexp gives a mantissa in [0.5, 1); scaling it by 2^53 turns the 53 significant bits into an
    // exact integer.
    const auto bits = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
    exponent -= 53;
    // The exponent is now the weight of the lowest set bit: 0.125 gives 2^-3, which matches 2
    // decimals, as 0.125 lies halfway between 0.12 and 0.13.
    exponent += std::countr_zero(bits);
    return exponent == -(decimals + 1);
}

} // namespace

bool TryFloatValue(QStringView text, double& value)
{
    // Empty text reads as 0 and succeeds.
    value = 0;
    if (text.isEmpty())
        return true;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == u' ')
        ++i;

    // The number is rebuilt with digits on both sides of the point and no '+', for from_chars:
    // "-.5" becomes "-0.5" and "3." becomes "3.0".
    std::string number;
    number.reserve(n + 4);
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            number += '-';
        ++i;
    }
    const qsizetype intStart = i;
    while (i < n && isDigit(text[i]))
        number += char(text[i++].unicode());
    if (i == intStart)
        number += '0';
    if (i < n && text[i] == u'.') {
        ++i;
        number += '.';
        const qsizetype fracStart = i;
        while (i < n && isDigit(text[i]))
            number += char(text[i++].unicode());
        if (i == fracStart)
            number += '0';
    }
    // A lone point passes this test and reads as 0.
    if (i == intStart)
        return false; // nothing but spaces and a sign
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        number += 'e';
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            if (text[i] == u'-')
                number += '-';
            ++i;
        }
        const qsizetype expStart = i;
        while (i < n && isDigit(text[i]))
            number += char(text[i++].unicode());
        // An exponent needs a digit, so "1e" and "1e+" are malformed.
        if (i == expStart)
            return false;
    }
    // Any trailing character, a space included, makes the text malformed.
    if (i != n)
        return false;

    double parsed = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), parsed);
    if (ec == std::errc::result_out_of_range) {
        // An underflow reads as zero; an overflow has no value and counts as malformed.
        const auto e = number.find('e');
        // An underflow such as "1e-400" succeeds with `value` still 0; "1e400" fails.
        return e != std::string::npos && number[e + 1] == '-';
    }
    if (ec != std::errc() || end != number.data() + number.size())
        return false;
    value = parsed;
    return true;
}

double FloatValue(QStringView text)
{
    double value = 0;
    if (!TryFloatValue(text, value))
        return 0; // a malformed text is not reported and reads as 0
    return value;
}

char* FixedChars(char* buffer, int decimals, double value)
{
    const auto copy = [buffer](std::string_view text) {
        return std::copy(text.begin(), text.end(), buffer);
    };
    if (std::isnan(value))
        return copy("NAN");
    if (std::isinf(value))
        return copy(value > 0 ? "INF" : "-INF");
    // Nudging an exact half one step away from zero makes it round away from zero: 0.125 at 2
    // decimals prints 0.13.
    if (isExactHalf(value, decimals))
        value = std::nextafter(value, value > 0 ? HUGE_VAL : -HUGE_VAL);

    const auto result = std::to_chars(buffer, buffer + FixedCharsCapacity, value,
                                      std::chars_format::fixed, decimals);
    // A negative value that rounds to zero, such as -0.001 at 2 decimals, prints "-0.00"; the sign
    // is dropped by shifting the text left one char.
    if (buffer[0] == '-') {
        bool allZero = true;
        for (const char* p = buffer + 1; p != result.ptr; ++p)
            allZero = allZero && (*p == '0' || *p == '.');
        if (allZero) {
            std::memmove(buffer, buffer + 1, result.ptr - buffer - 1);
            return result.ptr - 1;
        }
    }
    return result.ptr;
}

QString FixedText(int decimals, double value)
{
    char buffer[FixedCharsCapacity];
    const char* end = FixedChars(buffer, decimals, value);
    return QString::fromLatin1(buffer, end - buffer);
}

QString IntegerErrorMessage(const QString& text)
{
    return QStringLiteral("''%1'' is not a valid integer value").arg(text);
}

std::int32_t IntegerValue(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    // The '$' or "0x" prefix comes after the sign, so "-$1F" reads as -31.
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // The limit is 2^31, so "-2147483648" is accepted while "2147483648" is rejected after the
    // loop; checking each step also keeps the 64-bit sum from overflowing.
    const std::int64_t limit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t magnitude = 0;
    const qsizetype digitsStart = i;
    for (; i < n; ++i) {
        const int digit =
            base == 16 ? hexDigit(text[i]) : (isDigit(text[i]) ? text[i].unicode() - u'0' : -1);
        // Any other character, a trailing space included, throws.
        if (digit < 0)
            throw ConversionError(IntegerErrorMessage(text));
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            throw ConversionError(IntegerErrorMessage(text));
    }
    // No digits at all, as in "", "-" or "0x", throws.
    if (i == digitsStart || (!negative && magnitude == limit))
        throw ConversionError(IntegerErrorMessage(text));
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

QString ZeroIfEmpty(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("0") : text;
}

QString ValueText(QStringView line)
{
    // Position of "=" counted from 1, or 0 when there is none; the value starts two further.
    const qsizetype equals = line.indexOf(u'=') + 1;
    const qsizetype start = equals + 1;
    // For "Depth= 12" the '=' is at index 5, so the value starts at index 7 and reads "12"; a line
    // that ends at or just after the '=' gives an empty text.
    if (start >= line.size())
        return QString();
    return line.mid(start).toString();
}

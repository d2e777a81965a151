#pragma once

// The bytes of logger files: numbers, missing values and timestamps. These run once or more
// for every line of files of millions of lines, so they work on raw bytes and are inline.

#include <cstdint>
#include <cstring>
#include <limits>

// Trims spaces and tabs on both sides.
inline void TrimLoggerField(const char*& begin, const char*& end)
{
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
}

// ---------------------------------------------------------------------------------------
// Values

enum class LoggerValueKind { Number, Missing, Bad };

namespace loggerparse {

inline bool isDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

// Powers of ten that a double holds exactly.
inline constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr std::uint64_t exactIntegerPowersOfTen[] = {1,
                                                            10,
                                                            100,
                                                            1000,
                                                            10000,
                                                            100000,
                                                            1000000,
                                                            10000000,
                                                            100000000,
                                                            1000000000,
                                                            10000000000,
                                                            100000000000,
                                                            1000000000000,
                                                            10000000000000,
                                                            100000000000000,
                                                            1000000000000000};

// ReadLoggerValue for every form: spaces, a "+", an exponent, many digits, the missing-value
// texts.
LoggerValueKind readAnyValue(const char* begin, const char* end, bool decimalComma, double& value);

} // namespace loggerparse

// Reads a value field that starts at `begin` and ends at the next `separator` or at `end`,
// and sets `fieldEnd` there: a decimal number with an optional sign, decimals and exponent,
// with "," as the decimal separator too when `decimalComma`. An empty field, NaN, NA, "-",
// -999 and -9999 are missing readings. The number is the double nearest to the decimal.
inline LoggerValueKind ReadLoggerValueField(const char* begin, const char* end, char separator,
                                            bool decimalComma, double& value, const char*& fieldEnd)
{
    using namespace loggerparse;
    // Most values are a few digits with decimals: read those here, the rest in general.
    const char* p = begin;
    const bool negative = p < end && *p == '-';
    p += negative ? 1 : 0;
    const char* digits = p;
    std::uint64_t mantissa = 0;
    while (p < end && isDigit(*p))
        mantissa = mantissa * 10 + std::uint64_t(*p++ - '0');
    std::ptrdiff_t count = p - digits;
    std::ptrdiff_t decimals = 0;
    if (p < end && (*p == '.' || (decimalComma && *p == ','))) {
        const char* fraction = ++p;
        while (p < end && isDigit(*p))
            mantissa = mantissa * 10 + std::uint64_t(*p++ - '0');
        decimals = p - fraction;
        count += decimals;
    }
    if ((p == end || *p == separator) && count > 0 && count <= 15) {
        fieldEnd = p;
        value = double(mantissa) / exactPowersOfTen[decimals];
        value = negative ? -value : value;
        // -999 and -9999 with any number of zero decimals, told from the digits.
        const std::uint64_t scale = exactIntegerPowersOfTen[decimals];
        return negative && (mantissa == 999 * scale || mantissa == 9999 * scale)
                   ? LoggerValueKind::Missing
                   : LoggerValueKind::Number;
    }
    while (p < end && *p != separator)
        ++p;
    fieldEnd = p;
    return readAnyValue(begin, p, decimalComma, value);
}

// The same for a field that runs from `begin` to `end`.
inline LoggerValueKind ReadLoggerValue(const char* begin, const char* end, bool decimalComma,
                                       double& value)
{
    const char* fieldEnd = nullptr;
    const LoggerValueKind kind =
        ReadLoggerValueField(begin, end, '\0', decimalComma, value, fieldEnd);
    return fieldEnd == end ? kind : LoggerValueKind::Bad;
}

// ---------------------------------------------------------------------------------------
// Timestamps, as milliseconds from 1970-01-01 00:00 in the logger's own time

enum class LoggerDateOrder { DayFirst, MonthFirst };

inline constexpr std::int64_t MillisecondsPerMinute = 60 * 1000;
inline constexpr std::int64_t MillisecondsPerHour = 60 * MillisecondsPerMinute;
inline constexpr std::int64_t MillisecondsPerDay = 24 * MillisecondsPerHour;

// The offset from UTC that a time gives ("+01:00", "Z"), in minutes east of UTC; NoOffset for
// a time without one, which is the logger's own clock time. FollowsPrevious marks a time that
// a file does not write but counts from the reading before, one interval on (the records of a
// fixed interval): its instant is the instant before plus the same step.
inline constexpr std::int32_t NoOffset = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t FollowsPrevious = NoOffset + 1;

namespace loggerparse {

// Reads `least` to `most` digits.
inline bool readNumber(const char*& p, const char* end, int least, int most, int& value)
{
    value = 0;
    int count = 0;
    while (p < end && count < most && isDigit(*p)) {
        value = value * 10 + (*p - '0');
        ++p;
        ++count;
    }
    return count >= least && !(p < end && isDigit(*p));
}

inline bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 1970-01-01 of a valid date of the years 1 to 9999.
inline bool civilDays(int year, int month, int day, std::int64_t& days)
{
    static constexpr int monthLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    const int length = monthLengths[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
    if (day > length)
        return false;
    // Howard Hinnant's days_from_civil, for years from 1 on.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    days = std::int64_t(era) * 146097 + dayOfEra - 719468;
    return true;
}

// yyyy-MM-dd, or dd/MM/yyyy and dd.MM.yyyy (MM/dd/yyyy and MM.dd.yyyy when month first),
// with one or two digits for day and month.
inline bool readDate(const char*& p, const char* end, LoggerDateOrder order, std::int64_t& days)
{
    int first = 0;
    const char* start = p;
    if (!readNumber(p, end, 1, 4, first) || p == end)
        return false;
    int year = 0;
    int month = 0;
    int day = 0;
    if (p - start == 4) {
        if (*p != '-')
            return false;
        ++p;
        year = first;
        if (!readNumber(p, end, 2, 2, month) || p == end || *p != '-')
            return false;
        ++p;
        if (!readNumber(p, end, 2, 2, day))
            return false;
    } else {
        const char separator = *p;
        if (separator != '/' && separator != '.')
            return false;
        ++p;
        int second = 0;
        if (!readNumber(p, end, 1, 2, second) || p == end || *p != separator)
            return false;
        ++p;
        const char* yearStart = p;
        if (!readNumber(p, end, 4, 4, year) || p - yearStart != 4)
            return false;
        day = order == LoggerDateOrder::DayFirst ? first : second;
        month = order == LoggerDateOrder::DayFirst ? second : first;
    }
    return civilDays(year, month, day, days);
}

// H:mm, H:mm:ss or H:mm:ss.fff (any number of fraction digits, milliseconds kept).
inline bool readClock(const char*& p, const char* end, std::int64_t& milliseconds)
{
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int fraction = 0;
    if (!readNumber(p, end, 1, 2, hours) || hours > 23 || p == end || *p != ':')
        return false;
    ++p;
    if (!readNumber(p, end, 2, 2, minutes) || minutes > 59)
        return false;
    if (p < end && *p == ':') {
        ++p;
        if (!readNumber(p, end, 2, 2, seconds) || seconds > 59)
            return false;
        if (p < end && (*p == '.' || *p == ',')) {
            ++p;
            if (p == end || !isDigit(*p))
                return false;
            int place = 100;
            for (; p < end && isDigit(*p); ++p, place /= 10)
                fraction += (*p - '0') * place;
        }
    }
    milliseconds = ((hours * 60 + minutes) * 60 + seconds) * std::int64_t(1000) + fraction;
    return true;
}

// Z, +HH, +HHMM or +HH:MM (or -), optionally after a space: `minutes` east of UTC.
inline bool readOffset(const char*& p, const char* end, std::int32_t& minutes)
{
    const char* q = p;
    if (q < end && *q == ' ')
        ++q;
    if (q == end)
        return false;
    if (*q == 'Z' || *q == 'z') {
        p = q + 1;
        minutes = 0;
        return true;
    }
    if (*q != '+' && *q != '-')
        return false;
    const bool west = *q == '-';
    ++q;
    int hours = 0;
    int extra = 0;
    if (!readNumber(q, end, 2, 2, hours) || hours > 23)
        return false;
    if (q < end && *q == ':')
        ++q;
    if (q < end && isDigit(*q) && (!readNumber(q, end, 2, 2, extra) || extra > 59))
        return false;
    p = q;
    minutes = (hours * 60 + extra) * (west ? -1 : 1);
    return true;
}

} // namespace loggerparse

// A date and a time of day in one field: "2024-03-01 03:15", "2024-03-01T03:15:00Z",
// "01/03/2024 03:15:00", "01.03.2024 03:15". `milliseconds` is the clock time as written;
// `offset` is the offset the time gives, or NoOffset.
inline bool ReadLoggerTimestamp(const char* begin, const char* end, LoggerDateOrder order,
                                std::int64_t& milliseconds, std::int32_t& offset)
{
    using namespace loggerparse;
    TrimLoggerField(begin, end);
    const char* p = begin;
    std::int64_t days = 0;
    if (!readDate(p, end, order, days) || p == end || (*p != ' ' && *p != 'T'))
        return false;
    while (p < end && (*p == ' ' || *p == 'T'))
        ++p;
    std::int64_t clock = 0;
    if (!readClock(p, end, clock))
        return false;
    offset = NoOffset;
    if (p < end && !readOffset(p, end, offset))
        return false;
    milliseconds = days * MillisecondsPerDay + clock;
    return p == end;
}

inline bool ReadLoggerTimestamp(const char* begin, const char* end, LoggerDateOrder order,
                                std::int64_t& milliseconds)
{
    std::int32_t offset = NoOffset;
    return ReadLoggerTimestamp(begin, end, order, milliseconds, offset);
}

// A date alone, as midnight.
inline bool ReadLoggerDate(const char* begin, const char* end, LoggerDateOrder order,
                           std::int64_t& milliseconds)
{
    using namespace loggerparse;
    TrimLoggerField(begin, end);
    const char* p = begin;
    std::int64_t days = 0;
    if (!readDate(p, end, order, days) || p != end)
        return false;
    milliseconds = days * MillisecondsPerDay;
    return true;
}

// A time of day alone, as milliseconds from midnight, and the offset it gives, or NoOffset.
inline bool ReadLoggerClock(const char* begin, const char* end, std::int64_t& milliseconds,
                            std::int32_t& offset)
{
    using namespace loggerparse;
    TrimLoggerField(begin, end);
    const char* p = begin;
    if (!readClock(p, end, milliseconds))
        return false;
    offset = NoOffset;
    if (p < end && !readOffset(p, end, offset))
        return false;
    return p == end;
}

inline bool ReadLoggerClock(const char* begin, const char* end, std::int64_t& milliseconds)
{
    std::int32_t offset = NoOffset;
    return ReadLoggerClock(begin, end, milliseconds, offset);
}

// Reads the times of one column, row after row. Consecutive rows mostly share their date, so
// the last date read is remembered. Reads what ReadLoggerTimestamp and ReadLoggerDate read.
class LoggerTimeReader
{
public:
    explicit LoggerTimeReader(LoggerDateOrder order) : m_order(order) {}

    bool timestamp(const char* begin, const char* end, std::int64_t& milliseconds,
                   std::int32_t& offset)
    {
        using namespace loggerparse;
        std::int64_t days = 0;
        if (end - begin >= 16 && (begin[10] == ' ' || begin[10] == 'T') &&
            cachedDate(begin, days)) {
            const char* p = begin + 11;
            std::int64_t clock = 0;
            offset = NoOffset;
            if (readClock(p, end, clock) &&
                (p == end || (readOffset(p, end, offset) && p == end))) {
                milliseconds = days * MillisecondsPerDay + clock;
                return true;
            }
        }
        return ReadLoggerTimestamp(begin, end, m_order, milliseconds, offset);
    }

    // A timestamp field that starts at `begin` and ends at the next `separator` or at
    // `end`, where `fieldEnd` is set.
    bool timestampField(const char* begin, const char* end, char separator,
                        std::int64_t& milliseconds, std::int32_t& offset, const char*& fieldEnd)
    {
        using namespace loggerparse;
        // The usual form, "2024-03-01 03:15" or "01/03/2024 03:15:00", by position.
        std::int64_t days = 0;
        const auto twoDigits = [](const char* at) { return (at[0] - '0') * 10 + (at[1] - '0'); };
        if (end - begin >= 16 && (begin[10] == ' ' || begin[10] == 'T') && begin[13] == ':' &&
            isDigit(begin[11]) && isDigit(begin[12]) && isDigit(begin[14]) && isDigit(begin[15]) &&
            cachedDate(begin, days)) {
            const char* p = begin + 16;
            int seconds = 0;
            if (end - p >= 3 && *p == ':' && isDigit(p[1]) && isDigit(p[2])) {
                seconds = twoDigits(p + 1);
                p += 3;
            }
            const int hours = twoDigits(begin + 11);
            const int minutes = twoDigits(begin + 14);
            if ((p == end || *p == separator) && hours < 24 && minutes < 60 && seconds < 60) {
                fieldEnd = p;
                offset = NoOffset;
                milliseconds = days * MillisecondsPerDay +
                               ((hours * 60 + minutes) * 60 + seconds) * std::int64_t(1000);
                return true;
            }
        }
        fieldEnd = begin;
        while (fieldEnd < end && *fieldEnd != separator)
            ++fieldEnd;
        return timestamp(begin, fieldEnd, milliseconds, offset);
    }

    bool timestampField(const char* begin, const char* end, char separator,
                        std::int64_t& milliseconds, const char*& fieldEnd)
    {
        std::int32_t offset = NoOffset;
        return timestampField(begin, end, separator, milliseconds, offset, fieldEnd);
    }

    bool date(const char* begin, const char* end, std::int64_t& milliseconds)
    {
        std::int64_t days = 0;
        if (end - begin == 10 && cachedDate(begin, days)) {
            milliseconds = days * MillisecondsPerDay;
            return true;
        }
        return ReadLoggerDate(begin, end, m_order, milliseconds);
    }

private:
    // The date in the 10 characters at `text`.
    bool cachedDate(const char* text, std::int64_t& days)
    {
        if (m_known && std::memcmp(text, m_text, sizeof m_text) == 0) {
            days = m_days;
            return true;
        }
        const char* p = text;
        if (!loggerparse::readDate(p, text + sizeof m_text, m_order, days) ||
            p != text + sizeof m_text)
            return false;
        std::memcpy(m_text, text, sizeof m_text);
        m_days = days;
        m_known = true;
        return true;
    }

    LoggerDateOrder m_order;
    char m_text[10] = {};
    std::int64_t m_days = 0;
    bool m_known = false;
};

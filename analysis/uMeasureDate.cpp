/*
 * Reads measurement dates written as day, month and four-digit year, or year, month and day, with
 * one separator character between the parts. It also finds the system locale's short-date
 * separator and builds a display format around a given separator.
 */
#include "analysis/uMeasureDate.h"

#include <QLocale>
#include <algorithm>

namespace {

// The number of `text`, which must be `minLength` to `maxLength` ASCII digits.
std::optional<int> numberOf(QStringView text, qsizetype minLength, qsizetype maxLength)
{
    if (text.size() < minLength || text.size() > maxLength)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

bool isSeparator(QChar c)
{
    // Any character that is neither a letter, a digit nor a space counts, so "-", "." and "/" all
    // qualify.
    return !c.isLetterOrNumber() && !c.isSpace();
}

} // namespace

QString RegionalDateSeparator()
{
    const QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    bool quoted = false;
    for (const QChar c : format) {
        // Text between single quotes in a Qt date format is literal, so it is skipped;
        // "dd.MM.yyyy" gives ".".
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetterOrNumber() && !c.isSpace())
            return QString(c);
    }
    return QStringLiteral("/");
}

std::optional<QDate> ReadMeasureDate(QStringView text)
{
    // Split by hand: this runs once per record, and a list of parts would be allocated each time.
    text = text.trimmed();
    // The index of the first non-digit; for empty or all-digit text it equals the size and reading
    // fails.
    const qsizetype first =
        std::find_if(text.begin(), text.end(), [](QChar c) { return c < u'0' || c > u'9'; }) -
        text.begin();
    if (first >= text.size() || !isSeparator(text[first]))
        return std::nullopt;
    const QChar separator = text[first];
    const qsizetype second = text.indexOf(separator, first + 1);
    // Exactly two separators are allowed; a third makes the text unreadable.
    if (second < 0 || text.indexOf(separator, second + 1) >= 0)
        return std::nullopt;
    const QStringView head = text.first(first);
    const QStringView middle = text.sliced(first + 1, second - first - 1);
    const QStringView tail = text.sliced(second + 1);
    // A four-digit head means year first ("2024-03-07"); otherwise the tail must be the four-digit
    // year ("07.03.2024").
    const bool yearFirst = head.size() == 4;
    const auto year = numberOf(yearFirst ? head : tail, 4, 4);
    const auto month = numberOf(middle, 1, 2);
    const auto day = numberOf(yearFirst ? tail : head, 1, 2);
    if (!year || !month || !day)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    // QDate rejects impossible dates such as 31 February.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString MeasureDateDisplayFormat(QString separator)
{
    // Quotes in the separator are doubled so Qt reads them literally; "." gives "dd'.'MM'.'yyyy".
    separator.replace(u'\'', QStringLiteral("''"));
    const QString quoted = u'\'' + separator + u'\'';
    return QStringLiteral("dd") + quoted + QStringLiteral("MM") + quoted + QStringLiteral("yyyy");
}

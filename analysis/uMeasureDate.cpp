#include "analysis/uMeasureDate.h"

#include <QLocale>
#include <algorithm>

namespace {

bool allDigits(QStringView text, qsizetype minLength, qsizetype maxLength)
{
    return text.size() >= minLength && text.size() <= maxLength &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

QString RegionalDateSeparator()
{
    const QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetterOrNumber() && !c.isSpace())
            return QString(c);
    }
    return QStringLiteral("/");
}

bool TryReadMeasureDate(QStringView text, QStringView separator, QDate& date)
{
    // Split by hand: this runs once per record, and a list of parts would be allocated each time.
    if (separator.isEmpty())
        separator = u"/";
    text = text.trimmed();
    const qsizetype first = text.indexOf(separator);
    if (first < 0)
        return false;
    const qsizetype monthStart = first + separator.size();
    const qsizetype second = text.indexOf(separator, monthStart);
    if (second < 0)
        return false;
    const qsizetype yearStart = second + separator.size();
    if (text.indexOf(separator, yearStart) >= 0)
        return false;
    const QStringView day = text.first(first);
    const QStringView month = text.sliced(monthStart, second - monthStart);
    const QStringView year = text.sliced(yearStart);
    if (!allDigits(day, 1, 2) || !allDigits(month, 1, 2) || !allDigits(year, 4, 4))
        return false;
    date = QDate(year.toInt(), month.toInt(), day.toInt());
    return date.isValid();
}

QString MeasureDateDisplayFormat(QString separator)
{
    separator.replace(u'\'', QStringLiteral("''"));
    const QString quoted = u'\'' + separator + u'\'';
    return QStringLiteral("dd") + quoted + QStringLiteral("MM") + quoted + QStringLiteral("yyyy");
}

#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

// Measurement dates are texts of day, month and four-digit year joined by the date separator of
// the user's regional settings: the form the date picker writes and the chart reads.

// The separator of the regional short date format, "/" when it has none.
QString RegionalDateSeparator();

// Reads a measurement date: day and month of one or two digits and a four-digit year, in that
// order, joined by `separator` ("/" when empty); blanks around the text are ignored. False for
// any other text and for a day that is not in the calendar.
bool TryReadMeasureDate(QStringView text, QStringView separator, QDate& date);

// The display format (for QDate::toString and the date axes) of the same form: two-digit day,
// two-digit month and four-digit year joined by `separator`, which is quoted to be read
// literally.
QString MeasureDateDisplayFormat(QString separator);

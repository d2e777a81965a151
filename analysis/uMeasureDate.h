#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

// Measurement dates are texts of day, month and four-digit year joined by the date separator of
// the user's regional settings: the form the date picker writes and the chart reads.

// The separator of the regional short date format, "/" when it has none.
QString RegionalDateSeparator();

// The one reading of a record's measurement date, for the import, the trend, the steps and the
// night flow chart alike: day and month of one or two digits and a four-digit year, in that
// order, or a four-digit year, month and day; the three joined by one separator used twice, any
// character but a letter, a digit or a blank ("2/3/2024", "02.03.2024", "2024-03-02"). Blanks
// around the text are ignored. Nothing for any other text and for a day that is not in the
// calendar. The separator is not the regional one alone: a zone written under other regional
// settings, or by another program, reads the same everywhere.
std::optional<QDate> ReadMeasureDate(QStringView text);

// The display format (for QDate::toString and the date axes) of the same form: two-digit day,
// two-digit month and four-digit year joined by `separator`, which is quoted to be read
// literally.
QString MeasureDateDisplayFormat(QString separator);

/*
 * Tests the low-level readers of logger files. `ReadLoggerValue` sorts a field into a number, a
 * missing value or bad text. `ReadLoggerTimestamp` and `LoggerTimeReader` read date-times in
 * several orders and formats. `LoggerUnitNamed` recognises unit spellings and gives each a factor
 * to a base unit. Most tests are table-driven: one data row per form, checked by one slot.
 */
#include "logger/uLoggerParse.h"
#include "logger/uLoggerUnits.h"

#include <QDateTime>
#include <QtTest>
#include <charconv>
#include <cmath>

// The values, times and units of logger files, one form per row.
class TestLoggerParse : public QObject
{
    Q_OBJECT

private:
    // `ReadLoggerValue` takes a pointer range, so this wraps a `QByteArray` as begin and end.
    static LoggerValueKind read(const QByteArray& text, bool decimalComma, double& value)
    {
        return ReadLoggerValue(text.constData(), text.constData() + text.size(), decimalComma,
                               value);
    }

private slots:
    void values_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("decimalComma");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("value");
        // The expected kind is stored as an int column and compared as an int in `values`.
        const int number = int(LoggerValueKind::Number);
        const int missing = int(LoggerValueKind::Missing);
        const int bad = int(LoggerValueKind::Bad);
        QTest::newRow("decimals") << QByteArray("12.345") << false << number << 12.345;
        QTest::newRow("negative") << QByteArray("-0.5") << false << number << -0.5;
        QTest::newRow("plus and spaces") << QByteArray(" +7.25 ") << false << number << 7.25;
        QTest::newRow("exponent") << QByteArray("1.5E+01") << false << number << 15.0;
        QTest::newRow("whole") << QByteArray("42") << false << number << 42.0;
        QTest::newRow("no leading digit") << QByteArray(".5") << false << number << 0.5;
        // A comma is a decimal point only when `decimalComma` is set; the next row shows the same
        // text is bad without it.
        QTest::newRow("decimal comma") << QByteArray("3,75") << true << number << 3.75;
        QTest::newRow("comma not allowed") << QByteArray("3,75") << false << bad << 0.0;
        // Twenty digits exceed a double's precision, so the result must be the nearest double.
        QTest::newRow("many digits")
            << QByteArray("0.12345678901234567890") << false << number << 0.12345678901234568;
        QTest::newRow("empty") << QByteArray("") << false << missing << 0.0;
        QTest::newRow("blank") << QByteArray("  ") << false << missing << 0.0;
        // The rows from NaN to "-9999.00" are markers of missing values rather than numbers. 999
        // stays a number, so only the negative marker values count as missing.
        QTest::newRow("NaN") << QByteArray("NaN") << false << missing << 0.0;
        QTest::newRow("nan") << QByteArray("nan") << false << missing << 0.0;
        QTest::newRow("NA") << QByteArray("NA") << false << missing << 0.0;
        QTest::newRow("dash") << QByteArray("-") << false << missing << 0.0;
        QTest::newRow("-999") << QByteArray("-999") << false << missing << 0.0;
        QTest::newRow("-9999.00") << QByteArray("-9999.00") << false << missing << 0.0;
        QTest::newRow("999") << QByteArray("999") << false << number << 999.0;
        QTest::newRow("text") << QByteArray("abc") << false << bad << 0.0;
        // A unit after the number makes the field bad: the whole field must be a number.
        QTest::newRow("unit") << QByteArray("5 l/s") << false << bad << 0.0;
        QTest::newRow("two points") << QByteArray("1.2.3") << false << bad << 0.0;
        QTest::newRow("bare exponent") << QByteArray("1e") << false << bad << 0.0;
        // 1e999 overflows a double and is reported as bad rather than as infinity.
        QTest::newRow("too large") << QByteArray("1e999") << false << bad << 0.0;
    }

    void values()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, decimalComma);
        QFETCH(int, kind);
        QFETCH(double, value);
        double read = 0;
        QCOMPARE(int(this->read(text, decimalComma, read)), kind);
        // The value is only meaningful for numbers; missing and bad rows carry 0.0 and are not
        // compared.
        if (kind == int(LoggerValueKind::Number))
            QCOMPARE(read, value);
    }

    // Every decimal of up to 15 digits reads as the double that std::from_chars gives.
    void valuesAreTheNearestDoubles()
    {
        // A fixed 64-bit linear congruential sequence makes the 20000 cases the same on every run.
        std::uint64_t seed = 12345;
        for (int i = 0; i < 20000; ++i) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            // The top four bits give 0 to 15, reduced to 0 to 7 decimals.
            const int decimals = int(seed >> 60) % 8;
            // The mantissa stays below 10^15, so it has at most 15 digits.
            const auto mantissa = (seed >> 11) % 1000000000000000ULL;
            QByteArray text = QByteArray::number(qulonglong(mantissa));
            // A point is inserted only inside the digits. Mantissa 123456 with 2 decimals becomes
            // "1234.56", while 42 with 3 decimals stays "42".
            if (decimals > 0 && text.size() > decimals)
                text.insert(text.size() - decimals, '.');
            double expected = 0;
            std::from_chars(text.constData(), text.constData() + text.size(), expected);
            double value = 0;
            QCOMPARE(read(text, false, value), LoggerValueKind::Number);
            QCOMPARE(value, expected);
        }
    }

    void timestamps_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("monthFirst");
        // An invalid `QDateTime` in this column marks text that must not be read.
        QTest::addColumn<QDateTime>("time"); // invalid: not a time
        const QDateTime quarterPast(QDate(2024, 3, 1), QTime(3, 15));
        QTest::newRow("ISO") << QByteArray("2024-03-01 03:15") << false << quarterPast;
        QTest::newRow("ISO with T and seconds")
            << QByteArray("2024-03-01T03:15:00") << false << quarterPast;
        // An offset or Z is accepted, but the clock time is kept as written: 03:15+01:00 still
        // gives 03:15.
        QTest::newRow("ISO with an offset")
            << QByteArray("2024-03-01T03:15:00+01:00") << false << quarterPast;
        QTest::newRow("ISO with Z") << QByteArray("2024-03-01T03:15Z") << false << quarterPast;
        // The fraction 07.250 adds 7250 milliseconds.
        QTest::newRow("fraction of a second")
            << QByteArray("2024-03-01 03:15:07.250") << false << quarterPast.addMSecs(7250);
        QTest::newRow("day first") << QByteArray("01/03/2024 03:15") << false << quarterPast;
        QTest::newRow("day first, dots, seconds")
            << QByteArray("01.03.2024 03:15:00") << false << quarterPast;
        QTest::newRow("one-digit day and hour")
            << QByteArray("1/3/2024 3:15") << false << quarterPast;
        QTest::newRow("month first") << QByteArray("03/01/2024 03:15") << true << quarterPast;
        QTest::newRow("29 February") << QByteArray("29/02/2024 00:00") << false
                                     << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
        QTest::newRow("29 February of 2023")
            << QByteArray("29/02/2023 00:00") << false << QDateTime();
        // Read day first, "01/13" asks for month 13, which must fail.
        QTest::newRow("month 13") << QByteArray("01/13/2024 00:00") << false << QDateTime();
        QTest::newRow("hour 24") << QByteArray("2024-03-01 24:00") << false << QDateTime();
        QTest::newRow("date alone") << QByteArray("2024-03-01") << false << QDateTime();
        // Two-digit years are rejected here, unlike in a Standard Logger Interface "time" line.
        QTest::newRow("two-digit year") << QByteArray("01/03/24 03:15") << false << QDateTime();
        QTest::newRow("text after") << QByteArray("2024-03-01 03:15 x") << false << QDateTime();
    }

    void timestamps()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, monthFirst);
        QFETCH(QDateTime, time);
        const LoggerDateOrder order =
            monthFirst ? LoggerDateOrder::MonthFirst : LoggerDateOrder::DayFirst;
        std::int64_t read = 0;
        const char* begin = text.constData();
        const char* end = begin + text.size();
        const bool readable = ReadLoggerTimestamp(begin, end, order, read);
        QCOMPARE(readable, time.isValid());
        // The reader of a column, with its remembered date, reads the same.
        LoggerTimeReader column(order);
        // The column reader keeps a remembered date between calls, so it is checked to agree with
        // the stateless reader.
        std::int64_t again = 0;
        const char* fieldEnd = nullptr;
        // The text holds no comma, so the field runs to the end of the range; see `fieldEnd`
        // below.
        QCOMPARE(column.timestampField(begin, end, ',', again, fieldEnd), readable);
        if (!readable)
            return;
        // The wall-clock time is taken as UTC, so the expected value is the written time's
        // milliseconds since the epoch with no zone shift.
        time.setTimeSpec(Qt::UTC);
        QCOMPARE(read, time.toMSecsSinceEpoch());
        QCOMPARE(again, read);
        QCOMPARE(fieldEnd, end);
    }

    void units_data()
    {
        QTest::addColumn<QString>("text");
        // Flow factors lead to m3/h (l/s × 3.6) and pressure factors lead to m of water (bar ×
        // 10.19716).
        QTest::addColumn<QString>("name"); // empty: not a unit
        QTest::addColumn<double>("toBase");
        QTest::newRow("l/s") << "l/s"
                             << "l/s" << 3.6;
        QTest::newRow("L/s") << "L/s"
                             << "l/s" << 3.6;
        QTest::newRow("m3/h") << "m3/h"
                              << "m3/h" << 1.0;
        QTest::newRow("m³/h") << "m\u00b3/h"
                              << "m3/h" << 1.0;
        QTest::newRow("m3_h") << "m3_h"
                              << "m3/h" << 1.0;
        QTest::newRow("Ml/d") << "Ml/d"
                              << "Ml/d" << 1000.0 / 24;
        QTest::newRow("ML/d") << "ML/d"
                              << "Ml/d" << 1000.0 / 24;
        // Case decides meaning: "ml/d", "mgd", "mld" and "Mbar" are not read as mega or milli
        // units and are rejected.
        QTest::newRow("ml/d is not megalitres") << "ml/d"
                                                << "" << 0.0;
        QTest::newRow("m") << " m "
                           << "m" << 1.0;
        QTest::newRow("bar") << "bar"
                             << "bar" << 10.19716;
        QTest::newRow("kPa") << "kPa"
                             << "kPa" << 0.1019716;
        // psi is converted through kPa: 6.894757293168 kPa × 0.1019716 m per kPa.
        QTest::newRow("psi") << "PSI"
                             << "psi" << 6.894757293168 * 0.1019716;
        // US gallons: 3.785411784e-3 m3 × 60 minutes gives m3/h.
        QTest::newRow("gpm (US gallons a minute)")
            << QStringLiteral("gpm") << QStringLiteral("gpm") << 3.785411784e-3 * 60;
        QTest::newRow("USGPM") << QStringLiteral("USGPM") << QStringLiteral("gpm")
                               << 3.785411784e-3 * 60;
        QTest::newRow("MGD (US)") << QStringLiteral("MGD") << QStringLiteral("MGD")
                                  << 3785.411784 / 24;
        QTest::newRow("mgd is not mega") << QStringLiteral("mgd") << QStringLiteral("") << 0.0;
        QTest::newRow("igpm") << QStringLiteral("igpm") << QStringLiteral("igpm")
                              << 4.54609e-3 * 60;
        QTest::newRow("MIGD") << QStringLiteral("MIGD") << QStringLiteral("MIGD") << 4546.09 / 24;
        QTest::newRow("ft3/s") << QStringLiteral("ft3/s") << QStringLiteral("ft3/s")
                               << 0.028316846592 * 3600;
        QTest::newRow("ft³/s") << QStringLiteral("ft\u00b3/s") << QStringLiteral("ft3/s")
                               << 0.028316846592 * 3600;
        QTest::newRow("cfs") << QStringLiteral("cfs") << QStringLiteral("ft3/s")
                             << 0.028316846592 * 3600;
        QTest::newRow("l/min") << QStringLiteral("L/MIN") << QStringLiteral("l/min") << 0.06;
        // 1 l/h is 0.001 m3/h.
        QTest::newRow("l/h") << QStringLiteral("l/hr") << QStringLiteral("l/h") << 0.001;
        QTest::newRow("m3/hr") << QStringLiteral("M3/HR") << QStringLiteral("m3/h") << 1.0;
        QTest::newRow("m³/hr") << QStringLiteral("m\u00b3/hr") << QStringLiteral("m3/h") << 1.0;
        QTest::newRow("m3/d") << QStringLiteral("m3/d") << QStringLiteral("m3/d") << 1.0 / 24;
        QTest::newRow("m³/d") << QStringLiteral("m\u00b3/d") << QStringLiteral("m3/d") << 1.0 / 24;
        QTest::newRow("MLD") << QStringLiteral("MLD") << QStringLiteral("Ml/d") << 1000.0 / 24;
        QTest::newRow("mld is not megalitres")
            << QStringLiteral("mld") << QStringLiteral("") << 0.0;
        QTest::newRow("mH2O") << QStringLiteral("mH2O") << QStringLiteral("m") << 1.0;
        QTest::newRow("MWC") << QStringLiteral("MWC") << QStringLiteral("m") << 1.0;
        QTest::newRow("mbar") << QStringLiteral("mbar") << QStringLiteral("mbar") << 0.01019716;
        QTest::newRow("Mbar is not millibar")
            << QStringLiteral("Mbar") << QStringLiteral("") << 0.0;
        QTest::newRow("ft of water") << QStringLiteral("ft") << QStringLiteral("ft") << 0.3048;
        QTest::newRow("ftH2O") << QStringLiteral("FTH2O") << QStringLiteral("ft") << 0.3048;
        QTest::newRow("an unknown unit") << QStringLiteral("furlongs") << QStringLiteral("") << 0.0;
    }

    void units()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(double, toBase);
        const auto unit = LoggerUnitNamed(text);
        // An empty expected name means `LoggerUnitNamed` must return no unit.
        QCOMPARE(unit.has_value(), !name.isEmpty());
        if (!unit)
            return;
        QCOMPARE(unit->name, name);
        // A relative tolerance of 1e-15 allows factors computed in a different order to differ in
        // the last bit.
        QVERIFY(std::fabs(unit->toBase - toBase) <= 1e-15 * toBase);
    }
};

QTEST_GUILESS_MAIN(TestLoggerParse)
#include "tst_loggerparse.moc"

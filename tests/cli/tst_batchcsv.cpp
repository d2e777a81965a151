/*
 * Checks the CSV writers of the batch tool against the standard library. WriteCsvNumber must give
 * the same bytes as shortest-form std::to_chars for fixed values, the neighbours of a few powers
 * of ten and 200000 random doubles. AppendCsvField and WriteCsvField must each produce the same
 * quoted UTF-8 field. The helpers in the anonymous namespace wrap the buffers each writer needs.
 */
#include "cli/uBatchCsv.h"

#include <QRandomGenerator>
#include <QtTest>

#include <bit>
#include <charconv>
#include <cmath>

namespace {

QByteArray csvNumber(double value)
{
    // LongestCsvNumber is the buffer size the writer is given. WriteCsvNumber returns the end of
    // what it wrote, so the length is end − buffer.
    char buffer[LongestCsvNumber];
    return QByteArray(buffer, WriteCsvNumber(buffer, value) - buffer);
}

QByteArray standardNumber(double value)
{
    char buffer[64];
    // to_chars with no format gives the shortest text that reads back to the same double, and 64
    // bytes holds any double.
    return QByteArray(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer);
}

double decimal(const QByteArray& text)
{
    double value = 0;
    // All the texts passed here are valid decimals; on a parse error the value would stay 0.
    std::from_chars(text.begin(), text.end(), value);
    return value;
}

} // namespace

// The CSV texts of the batch tool: numbers exactly as std::to_chars writes them, and fields
// quoted by RFC 4180.
class TestBatchCsv : public QObject
{
    Q_OBJECT

private slots:
    void numbersAsToChars_data()
    {
        QTest::addColumn<double>("value");
        for (const char* text : {"0",
                                 "-0",
                                 "1",
                                 "-1",
                                 "45",
                                 "45.123",
                                 "0.001",
                                 "0.0001",
                                 "0.00125",
                                 "0.1",
                                 "0.3",
                                 "10000",
                                 "100000",
                                 "1000000",
                                 "123456789",
                                 "999999999.999999",
                                 "1000000000",
                                 "1e14",
                                 "999999999999999",
                                 "1e15",
                                 "1234567.125",
                                 "2.5e-3",
                                 "35.0625",
                                 "0.30000000000000004",
                                 "12.3913043478260869",
                                 "9007199254740993",
                                 "1e300",
                                 "5e-324",
                                 "1.7976931348623157e308"})
            QTest::newRow(text) << decimal(text);
        // Infinity and NaN must come out as to_chars writes them too.
        QTest::newRow("infinity") << HUGE_VAL;
        QTest::newRow("nan") << std::nan("");
        // One step below and one above each of 1e-3, 1e9 and 1e15, using the next representable
        // double towards 0 and towards infinity.
        for (const double border : {1e-3, 1e9, 1e15}) {
            QTest::addRow("below %g", border) << std::nextafter(border, 0.0);
            QTest::addRow("above %g", border) << std::nextafter(border, HUGE_VAL);
        }
    }
    void numbersAsToChars()
    {
        QFETCH(double, value);
        QCOMPARE(csvNumber(value), standardNumber(value));
    }

    // Short decimals of every scale and sign, and arbitrary doubles.
    void manyNumbersAsToChars()
    {
        QRandomGenerator random(17);
        for (int i = 0; i < 200000; ++i) {
            // Builds texts such as "-4217e3": 1 to 16 digits, a minus sign half the time and an
            // exponent from −10 to 15.
            const int digits = random.bounded(1, 17);
            QByteArray text = random.bounded(2) ? "-" : "";
            for (int d = 0; d < digits; ++d)
                text += char('0' + random.bounded(10));
            text += 'e' + QByteArray::number(random.bounded(-10, 16));
            const double value = decimal(text);
            QCOMPARE(csvNumber(value), standardNumber(value));
            // Random 64-bit patterns reinterpreted as doubles also reach subnormals, infinities
            // and NaNs.
            const double any = std::bit_cast<double>(random.generate64());
            QCOMPARE(csvNumber(any), standardNumber(any));
        }
    }

    void fields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("plain") << QStringLiteral("Week 12") << QByteArray("Week 12");
        QTest::newRow("empty") << QString() << QByteArray();
        // A comma, a quote or a line break makes the field quoted, and each inner quote is
        // doubled; an empty text gives an empty field.
        QTest::newRow("comma") << QStringLiteral("a,b") << QByteArray("\"a,b\"");
        QTest::newRow("quote") << QStringLiteral("Night \"B\"")
                               << QByteArray("\"Night \"\"B\"\"\"");
        QTest::newRow("line break") << QStringLiteral("a\nb") << QByteArray("\"a\nb\"");
        QTest::newRow("non-ASCII")
            << QStringLiteral("Caf\u00e9, \u20ac") << QByteArray("\"Caf\xC3\xA9, \xE2\x82\xAC\"");
    }
    void fields()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, field);
        std::string appended;
        AppendCsvField(appended, text);
        QCOMPARE(QByteArray::fromStdString(appended), field);
        // LongestCsvField gives the buffer size WriteCsvField may fill, and WriteCsvField returns
        // its end; both writers must agree byte for byte.
        std::vector<char> written(LongestCsvField(text));
        const char* const end = WriteCsvField(written.data(), text);
        QCOMPARE(QByteArray(written.data(), end - written.data()), field);
    }
};

QTEST_GUILESS_MAIN(TestBatchCsv)
#include "tst_batchcsv.moc"

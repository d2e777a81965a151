/*
 * Checks the helpers that turn numbers into file text and back, and that pull the value out of a
 * "key = value" line. Every test pairs a _data table with a body that fetches one row. The global
 * locale column from initTestCase_data is crossed with every test's own rows, so QtTest runs each
 * row twice. init switches both QLocale and the C library locale before each row, and cleanup puts
 * both back to C, so a row that fails cannot leave the next one in German.
 */
#include "model/uErrors.h"
#include "model/uValueText.h"

#include <QtTest>
#include <clocale>

// The number texts must read and write the same whatever the user's locale is, so every
// test runs twice: once in the C locale and once with a German locale in force.
class TestValueText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("German") << "de_DE.UTF-8";
    }

    void init()
    {
        QFETCH_GLOBAL(QString, locale);
        // Only the row named "C" maps to QLocale::C; any other row name gets German.
        QLocale::setDefault(QLocale(locale == "C" ? QLocale::C : QLocale::German));
        // setlocale returns null when the named locale is not installed. The static flag limits
        // the warning to one per run, and the rows still run with only QLocale switched.
        static bool warned = false;
        if (!std::setlocale(LC_ALL, locale.toLatin1().constData()) && !warned) {
            warned = true;
            qWarning("C library locale %s is not installed; only QLocale is German",
                     qPrintable(locale));
        }
    }

    void cleanup()
    {
        // Both locales are reset here rather than at the start of init, so the state after the
        // last row is C again.
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
    }

    void floatValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("wellFormed");
        // Empty text reads as 0 and still counts as well formed.
        QTest::newRow("empty") << "" << 0.0 << true;
        QTest::newRow("leading spaces") << "  2.5" << 2.5 << true;
        QTest::newRow("exponent") << "-1e2" << -100.0 << true;
        QTest::newRow("plus and bare fraction") << "+.5" << 0.5 << true;
        QTest::newRow("trailing point") << "5." << 5.0 << true;
        QTest::newRow("lone point") << "." << 0.0 << true;
        QTest::newRow("exponent sign") << "2.5E-1" << 0.25 << true;
        QTest::newRow("three decimals") << "1234.567" << 1234.567 << true;
        // Underflow to zero is accepted, while overflow further down is rejected.
        QTest::newRow("underflow") << "1e-400" << 0.0 << true;
        // From here on every row is rejected: FloatValue gives 0 and TryFloatValue gives false.
        // Leading spaces are accepted above, but trailing spaces and a leading tab are not.
        QTest::newRow("trailing space") << "2.5 " << 0.0 << false;
        QTest::newRow("comma") << "1,5" << 0.0 << false;
        QTest::newRow("sign only") << "-" << 0.0 << false;
        QTest::newRow("spaces only") << "   " << 0.0 << false;
        QTest::newRow("exponent without digits") << "1e" << 0.0 << false;
        QTest::newRow("tab") << "\t1" << 0.0 << false;
        QTest::newRow("infinity word") << "inf" << 0.0 << false;
        QTest::newRow("hexadecimal") << "0x10" << 0.0 << false;
        QTest::newRow("overflow") << "1e400" << 0.0 << false;
        QTest::newRow("two signs") << "+-1" << 0.0 << false;
    }
    void floatValue()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QFETCH(bool, wellFormed);
        // No exception is caught here, so FloatValue must return 0 for rejected text rather than
        // throw.
        QCOMPARE(FloatValue(text), expected);
        // Only the flag from TryFloatValue is compared. The -1 seed in value is never checked.
        double value = -1;
        QCOMPARE(TryFloatValue(text, value), wellFormed);
    }

    void fixedText_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("3 decimals") << 3 << 1.6 << "1.600";
        QTest::newRow("negative") << 3 << -0.5 << "-0.500";
        QTest::newRow("rounds up") << 1 << 0.96 << "1.0";
        QTest::newRow("whole") << 3 << 40.0 << "40.000";
        QTest::newRow("2 decimals") << 2 << 1.5 << "1.50";
        // Exact halves round away from zero: 0.125 gives "0.13" and -0.25 gives "-0.3". 1.005 is
        // stored as a double just below 1.005, so it gives "1.00".
        QTest::newRow("half away from zero") << 2 << 0.125 << "0.13";
        QTest::newRow("quarter") << 1 << 0.25 << "0.3";
        QTest::newRow("negative quarter") << 1 << -0.25 << "-0.3";
        QTest::newRow("three quarters") << 1 << 0.75 << "0.8";
        QTest::newRow("not an exact half") << 2 << 1.005 << "1.00";
        // A negative value that rounds to zero is written without its sign. Even under the German
        // locale the point stays "." and no group separators appear.
        QTest::newRow("no negative zero") << 2 << -0.001 << "0.00";
        QTest::newRow("negative zero") << 1 << -0.0 << "0.0";
        QTest::newRow("no grouping") << 2 << 1234567.891 << "1234567.89";
        // With zero decimals no point is written: 2.5 rounds to "3".
        QTest::newRow("zero decimals") << 0 << 2.5 << "3";
        QTest::newRow("large") << 3 << 1e20 << "100000000000000000000.000";
        QTest::newRow("burst count") << 1 << 12.3913 << "12.4";
    }
    void fixedText()
    {
        QFETCH(int, decimals);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(FixedText(decimals, value), expected);
    }

    void integerValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("plain") << "1500" << 1500;
        QTest::newRow("spaces and sign") << "  -7" << -7;
        QTest::newRow("plus") << "+42" << 42;
        // Both "$" and "0x" start a hexadecimal number, so "1F" reads as 31.
        QTest::newRow("dollar hex") << "$1F" << 31;
        QTest::newRow("0x hex") << "0x1F" << 31;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit in
        // an int before it is negated.
        QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
    }
    void integerValue()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(IntegerValue(text), expected);
    }

    void integerValueRejects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("fraction") << "12.5";
        QTest::newRow("trailing space") << "1500 ";
        QTest::newRow("empty") << "";
        QTest::newRow("sign only") << "-";
        // One past the int maximum is rejected rather than wrapped. "$80000000" is the same value
        // in hexadecimal.
        QTest::newRow("too large") << "2147483648";
        QTest::newRow("far too large") << "99999999999999999999999";
        QTest::newRow("hex too large") << "$80000000";
        QTest::newRow("hex without digits") << "0x";
        QTest::newRow("letters") << "12a";
    }
    void integerValueRejects()
    {
        QFETCH(QString, text);
        try {
            IntegerValue(text);
            QFAIL("no error");
        } catch (const ConversionError& error) {
            // The whole message is compared, including the doubled single quotes around the text,
            // so any change of wording fails every row.
            QCOMPARE(error.message(), "''" + text + "'' is not a valid integer value");
        }
    }

    void valueText_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // Every row fits the rule of taking the text from two characters after the first "=".
        // "Use=3.5" loses its "3", and "ab" has no "=", so reading starts at index 1 and gives
        // "b".
        QTest::newRow("written") << "MainsLosses = 40.000"
                                 << "40.000";
        QTest::newRow("empty value") << "Description = "
                                     << "";
        QTest::newRow("value with separator") << "Zone Name = A = B"
                                              << "A = B";
        QTest::newRow("no space after =") << "Use=3.5"
                                          << ".5";
        QTest::newRow("one character") << "x"
                                       << "";
        QTest::newRow("two characters without =") << "ab"
                                                  << "b";
        QTest::newRow("empty line") << ""
                                    << "";
        QTest::newRow("ends at =") << "Key ="
                                   << "";
    }
    void valueText()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(ValueText(line), expected);
    }

    void zeroIfEmpty()
    {
        // Only the exactly empty string becomes "0". Whitespace alone is returned unchanged.
        QCOMPARE(ZeroIfEmpty(""), QStringLiteral("0"));
        QCOMPARE(ZeroIfEmpty("  "), QStringLiteral("  "));
        QCOMPARE(ZeroIfEmpty("7"), QStringLiteral("7"));
    }
};

QTEST_GUILESS_MAIN(TestValueText)
#include "tst_valuetext.moc"

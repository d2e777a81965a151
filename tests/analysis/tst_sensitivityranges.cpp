/*
 * Tests how cell texts become numbers, the labels and headings of the variable table, and the
 * default ranges built from a zone record. Each default range is the best estimate ±20 %, rounded
 * to a fixed number of decimals per row, with min taken as 0.8×best even when best is negative.
 * Other tests cover the use totals that feed rows 15 and 16, the overflow message naming the value
 * that is too large, and a text table that keeps raw texts and parses them only when read.
 */
#include "tests/analysis/sensitivitytest.h"

#include "model/uErrors.h"

#include <QtTest>
#include <clocale>

// The variable table's texts: how a cell reads and which ranges the window fills in.
class TestSensitivityRanges : public QObject
{
    Q_OBJECT

private slots:
    void cellReads_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("as written") << "36.5" << 36.5;
        QTest::newRow("whole") << "1481" << 1481.0;
        QTest::newRow("negative") << "-0.40" << -0.4;
        QTest::newRow("blanks around") << "  45.7 " << 45.7;
        QTest::newRow("plus and bare fraction") << "+.5" << 0.5;
        QTest::newRow("trailing point") << "5." << 5.0;
        QTest::newRow("exponent") << "1.5E3" << 1500.0;
        // Underflow is accepted as 0, while overflow is rejected, as the next table shows.
        QTest::newRow("underflow") << "1e-400" << 0.0;
    }
    void cellReads()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(CellValue(text), expected);
    }

    void cellRejects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("lone point") << ".";
        QTest::newRow("sign only") << "-";
        QTest::newRow("decimal comma") << "36,5";
        QTest::newRow("letters") << "abc";
        QTest::newRow("trailing letters") << "12kg";
        QTest::newRow("exponent without digits") << "1e";
        QTest::newRow("exponent only") << "e5";
        QTest::newRow("overflow") << "1e400";
        QTest::newRow("infinity") << "INF";
        QTest::newRow("not a number") << "NAN";
        QTest::newRow("hexadecimal") << "0x10";
        QTest::newRow("two numbers") << "1 2";
    }
    void cellRejects()
    {
        QFETCH(QString, text);
        try {
            CellValue(text);
            QFAIL("no error");
        } catch (const ConversionError& error) {
            // The message quotes the text exactly as given, blanks included.
            QCOMPARE(error.message(), "'" + text + "' is not a valid floating point value");
        }
    }

    void cellIgnoresTheLocale()
    {
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        QLocale::setDefault(QLocale(QLocale::German));
        const double value = CellValue(QStringLiteral("1.25"));
        // The locale is restored before comparing because a failing QCOMPARE returns at once and
        // would leave the German locale set for later tests.
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
        QCOMPARE(value, 1.25);
    }

    void labelsAndHeadings()
    {
        // Rows are counted from 1, and column 0 holds the row labels.
        QCOMPARE(SensitivityRowLabel(1), QStringLiteral("Mains Loss Coeff."));
        QCOMPARE(SensitivityRowLabel(7), QStringLiteral("% Pop. Active"));
        QCOMPARE(SensitivityRowLabel(16), QStringLiteral("Metered Use"));
        QCOMPARE(SensitivityColumnHeading(0), QStringLiteral("Variables"));
        QCOMPARE(SensitivityColumnHeading(2), QStringLiteral("Best Est."));
    }

    void workedExampleRanges()
    {
        const RangeTable table = DefaultRangeTexts(*WorkedExample(), ZoneConstants{});
        // For example, Mains Loss Coeff. has a best value of 40.0 and a range of 32.0 to 48.0, and
        // Population has a best value of 6000 and a range of 4800 to 7200.
        const QStringList expected = {
            "Mains Loss Coeff.,32.0,40.0,48.0", "Conn. Loss Coeff.,2.4,3.0,3.6",
            "Prop. Loss Coeff.,0.8,1.0,1.2",    "Background PCF,1.2,1.5,1.8",
            "Burst PCF,0.40,0.50,0.60",         "Population,4800,6000,7200",
            "% Pop. Active,4.8,6.0,7.2",        "Unit Night Use,8.0,10.0,12.0",
            "Unit ESPB,1.28,1.60,1.92",         "AZNP,36.0,45.0,54.0",
            "Measured Min NF,24.0,30.0,36.0",   "Mains Length,16.00,20.00,24.00",
            "No. Connections,1200,1500,1800",   "No. Properties,1280,1600,1920",
            "Unmetered Use,0.40,0.50,0.60",     "Metered Use,0.96,1.20,1.44"};
        QStringList actual;
        for (const RangeTexts& row : table)
            actual << QStringList{row.Label, row.Min, row.Best, row.Max}.join(',');
        QCOMPARE(actual, expected);
    }

    void rowsRoundToTheirDecimals()
    {
        auto record = WorkedExample();
        record->Population = 1234;
        record->AZNP = 45.67;
        record->MeasuredMinNF = -10;
        record->UnMetered.clear();
        record->Metered.edit(0).Use = 0;
        const RangeTable table = DefaultRangeTexts(*record, ZoneConstants{});
        auto row = [&](int n) {
            const RangeTexts& texts = table[std::size_t(n - 1)];
            return QStringList{texts.Min, texts.Best, texts.Max};
        };
        // 1234×0.8 = 987.2 and 1234×1.2 = 1480.8, which round to whole numbers; row 10's 45.67
        // gives 36.536 and 54.804, which round to one decimal.
        QCOMPARE(row(6), (QStringList{"987", "1234", "1481"}));
        QCOMPARE(row(10), (QStringList{"36.5", "45.7", "54.8"}));
        // A negative best keeps the ×0.8 and ×1.2 rule, so min is above max here.
        QCOMPARE(row(11), (QStringList{"-8.0", "-10.0", "-12.0"}));
        // With no unmetered items and the one metered use set to 0, both totals are 0.
        QCOMPARE(row(15), (QStringList{"0.00", "0.00", "0.00"}));
        QCOMPARE(row(16), (QStringList{"0.00", "0.00", "0.00"}));
    }

    void useTotalsAddEveryItem()
    {
        auto record = WorkedExample();
        UnmeteredRec unmetered;
        unmetered.NumOff = 4;
        unmetered.Use = 125;
        record->UnMetered.push_back(std::move(unmetered));
        MeteredRec metered;
        metered.Use = 0.3;
        record->Metered.push_back(std::move(metered));
        // The new item adds 4×125/1000 = 0.5 to the example's 0.5; the metered total is 1.2 + 0.3.
        QCOMPARE(UnmeteredTotal(*record), 1.0);
        QCOMPARE(MeteredTotal(*record), 1.5);
        const RangeTexts row15 = DefaultRangeTexts(*record, ZoneConstants{})[14];
        QCOMPARE(row15.Best, QStringLiteral("1.00"));
        QCOMPARE(row15.Max, QStringLiteral("1.20"));
    }

    void defaultRangeOverflowNamesItsValue_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("message"); // empty: every range fits
        // A row of 0 changes nothing and expects the empty message.
        QTest::newRow("worked example") << 0 << QString();
        QTest::newRow("unit ESPB") << 9
                                   << "The default range of Unit ESPB overflows: the zone "
                                      "constant UnitESPB (1.7e+308) is too large";
        QTest::newRow("negative measured flow")
            << 11
            << "The default range of Measured Min NF overflows: the record's MeasuredMinNF "
               "(-1.7e+308) is too large";
    }
    void defaultRangeOverflowNamesItsValue()
    {
        QFETCH(int, row);
        QFETCH(QString, message);
        auto record = WorkedExample();
        ZoneConstants constants;
        if (row == 9)
            constants.UnitESPB = 1.7e308;
        if (row == 11)
            record->MeasuredMinNF = -1.7e308;
        QCOMPARE(DefaultRangeOverflow(*record, constants), message);
    }

    void textTableKeepsTexts()
    {
        TextVariableTable table(DefaultRangeTexts(*WorkedExample(), ZoneConstants{}));
        QCOMPARE(table.Text(9, ColumnMax), QStringLiteral("1.92"));
        QCOMPARE(table.Cell(9, ColumnMax), 1.92);
        table.SetText(9, ColumnMax, QStringLiteral("bad"));
        // SetText takes any text; the conversion error appears only when Cell parses it.
        QVERIFY_THROWS_EXCEPTION(ConversionError, table.Cell(9, ColumnMax));
    }
};

QTEST_GUILESS_MAIN(TestSensitivityRanges)
#include "tst_sensitivityranges.moc"

/*
 * Tests the model behind the main window's grid against the global zone. Each test fills a model
 * from TheZone() and reads cell text, tool tips and headings back through the model's data
 * interface. After a change to the zone, a test calls Fill again, because the rows show what the
 * last Fill computed, not the live records. Two tests attach QAbstractItemModelTester, which
 * checks the model's counts and signals for consistency as Fill adds or removes rows.
 */
#include "tests/support/guitest.h"

#include "model/uGlobals.h"
#include "ui/uMainGridModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

class TestMainGrid : public QObject
{
    Q_OBJECT

    static QString text(const TMainGridModel& model, int row, int column)
    {
        return model.data(model.index(row, column)).toString();
    }

    // Appends records to the global zone without telling the model, so only a later Fill can
    // notice the new count.
    static void addRecords(int count)
    {
        for (int i = 0; i < count; ++i)
            AppendZoneRecord();
    }

private slots:
    // The model is tested on the zone of a main window, which the window never shows.
    void init()
    {
        // Forms are created before the zone state is reset, and destroyed after each test
        // function, so records from one test never reach the next.
        CreateForms();
        ResetZoneState();
    }
    void cleanup() { DestroyForms(); }

    // Each heading has two lines, each kept with its leading space; a one-line heading has an
    // empty second line, and the header text joins the two lines with a newline.
    void headingsKeepTheirLeadingSpaces_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("line0");
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("status");
        QTest::newRow("0") << 0 << " Reference"
                           << ""
                           << "Measurement reference number";
        QTest::newRow("1") << 1 << " Date"
                           << ""
                           << "Measurement date";
        QTest::newRow("2") << 2 << " AZNP (m)"
                           << ""
                           << "Average night zone pressure";
        QTest::newRow("3") << 3 << " Measured Min."
                           << " Night Flow (m³/hr)"
                           << "Measured minimum night flow";
        QTest::newRow("4") << 4 << " Background"
                           << " Losses (m³/hr)"
                           << "Background losses";
        QTest::newRow("5") << 5 << " Normal Night"
                           << " Use (m³/hr)"
                           << "Normal night use";
        QTest::newRow("6") << 6 << " Expected Min."
                           << " Night Flow (m³/hr)"
                           << "Expected minimum night flow";
        QTest::newRow("7") << 7 << " Excess Night"
                           << " Flow (m³/hr)"
                           << "Excess night flow";
        QTest::newRow("8") << 8 << " Equivalent Service"
                           << " Pipe Bursts"
                           << "Equivalent service pipe bursts";
    }
    void headingsKeepTheirLeadingSpaces()
    {
        QFETCH(int, column);
        QFETCH(QString, line0);
        QFETCH(QString, line1);
        QFETCH(QString, status);
        TMainGridModel model;
        // HeadingLine and ColumnDescription are static and are checked without a model; headerData
        // on a model instance must agree with them.
        QCOMPARE(TMainGridModel::HeadingLine(column, 0), line0);
        QCOMPARE(TMainGridModel::HeadingLine(column, 1), line1);
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), line0 + '\n' + line1);
        QCOMPARE(TMainGridModel::ColumnDescription(column), status);
    }

    void aNewZoneShowsOneRowOfZeros()
    {
        NewZone();
        TMainGridModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // After NewZone, Fill gives the single blank record: the reference and date are empty, the
        // pressure and flows show two decimals and the bursts column shows one.
        model.Fill(TheZone());
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.columnCount(), 9);
        const QStringList expected{"", "", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.0"};
        for (int column = 0; column < 9; ++column)
            QCOMPARE(text(model, 0, column), expected[column]);
        // An ordinary result cell carries the editing hint as its tool tip.
        QCOMPARE(model.data(model.index(0, 4), Qt::ToolTipRole).toString(),
                 QStringLiteral("Right mouse button to edit"));
    }

    void numbersHaveFixedDecimalsNoGroupingAndALeadingMinus()
    {
        NewZone();
        ZoneRec& record = *FirstZone();
        record.NightFlowReference = QStringLiteral("  NF 7");
        record.MeasureDate = QStringLiteral("1/2/2013");
        record.AZNP = 50;
        record.MeasuredMinNF = 123456.789;
        // Use is set so that expected flow exceeds measured flow: 123456.789 + 3.254 = 123460.043,
        // and the excess is 123456.789 − 123460.043 = −3.254.
        record.Metered.edit(0).Use = 123456.789 + 3.254; // excess -3.254
        TMainGridModel model;
        model.Fill(TheZone());
        QCOMPARE(text(model, 0, 0), QStringLiteral("  NF 7"));
        QCOMPARE(text(model, 0, 1), QStringLiteral("1/2/2013"));
        QCOMPARE(text(model, 0, 2), QStringLiteral("50.00"));
        QCOMPARE(text(model, 0, 3), QStringLiteral("123456.79"));
        // 123460.043 rounds to two decimals and shows no thousands separator.
        QCOMPARE(text(model, 0, 5), QStringLiteral("123460.04"));
        QCOMPARE(text(model, 0, 7), QStringLiteral("-3.25"));
        QCOMPARE(text(model, 0, 8), QStringLiteral("-2.0")); // -3.254 / 1.6 at 50 m
    }

    void fillRecomputesEveryRecordAndFollowsTheRecordCount()
    {
        NewZone();
        TMainGridModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.Fill(TheZone());
        addRecords(3);
        ZoneAt(3)->AZNP = 50;
        ZoneAt(3)->MainsLength = 10; // 10 km at 40 l/hr/km
        // The spy is attached after the first Fill, so it sees only the refill, which grows the
        // rows from 1 to 4 in one rowsInserted.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.Fill(TheZone());
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(model.rowCount(), 4);
        // 10 km at 40 l/hr/km is 400 l/hr, which column 4 shows in m³/hr as 0.40.
        QCOMPARE(text(model, 3, 4), QStringLiteral("0.40"));

        TheZone().Constants.MainsLosses = 80; // a zone constant changes every row's results
        // Removing record 0 moves the fourth record to row 2; at 80 l/hr/km its losses double to
        // 0.80, so Fill recomputes rows whose records did not change.
        RemoveZoneRecord(0);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        model.Fill(TheZone());
        QCOMPARE(removed.size(), 1);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(text(model, 2, 4), QStringLiteral("0.80"));

        // With every record released, Reset leaves no rows, and reading past the end gives an
        // invalid QVariant.
        ReleaseAllRecords();
        model.Reset(TheZone());
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.data(model.index(0, 0)), QVariant());
    }

    // A result without a real value is stored as 0 but must not look like a measured 0.
    void resultWithoutRealValueShowsNotApplicable()
    {
        NewZone();
        ZoneRec& record = *FirstZone();
        record.AZNP = -20; // raised to the background exponent 1.5
        record.MeasuredMinNF = 30;
        TMainGridModel model;
        model.Fill(TheZone());
        // The background losses (column 4), expected minimum night flow (column 6) and excess
        // (column 7) show n/a, while normal night use (column 5) and bursts (column 8) still show
        // zeros.
        const QStringList expected{"", "", "-20.00", "30.00", "n/a", "0.00", "n/a", "n/a", "0.0"};
        for (int column = 0; column < 9; ++column)
            QCOMPARE(text(model, 0, column), expected[column]);
        // An n/a cell gives its reason as the tool tip; the other cells keep the editing hint.
        QCOMPARE(model.data(model.index(0, 4), Qt::ToolTipRole).toString(),
                 QStringLiteral("no real value: negative AZNP with a non-whole exponent"));
        QCOMPARE(model.data(model.index(0, 5), Qt::ToolTipRole).toString(),
                 QStringLiteral("Right mouse button to edit"));
    }

    void rowsShowTheLastFillNotLaterEdits()
    {
        NewZone();
        TMainGridModel model;
        model.Fill(TheZone());
        FirstZone()->NightFlowReference = QStringLiteral("later");
        // The edit reaches only the record; the model still shows the empty reference until the
        // next Fill.
        QCOMPARE(text(model, 0, 0), QString());
        model.Fill(TheZone());
        QCOMPARE(text(model, 0, 0), QStringLiteral("later"));
    }
};

KORVANE_GUI_TEST_MAIN(TestMainGrid)
#include "tst_maingrid.moc"

/*
 * Checks the text document the report window builds. The checks cover the title line and the
 * fourteen lines each record adds, label padding and tab stops, rounding, the record range that
 * Start and Finish choose, and character formats. describeDocument compares every format property
 * with a fixture file. Other tests cover when the document is rebuilt, its undo history, focus and
 * scroll on opening, and the modal progress dialog a long build shows. cleanup puts the progress
 * delay back to 1000, so a test that lowers it leaves nothing behind.
 */
#include "tests/support/guitest.h"

#include "model/uCalc.h"
#include "model/uGlobals.h"
#include "ui/fmMain.h"
#include "ui/fmReport.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFrame>

namespace {

QTextEdit* reportEdit()
{
    return frmReport()->findChild<QTextEdit*>(QStringLiteral("ReportRichEdit"));
}

QStringList reportLines()
{
    // Split on line ends, the text is a title line, then thirteen lines and a blank for each
    // record, so n records give 1 + 14 n entries.
    return reportEdit()->toPlainText().split(u'\n');
}

// The zone's records replaced by `count` blank ones with references "R1", "R2", ...
void makeRecords(int count)
{
    // The zone is emptied first. Each new record is blank except for its reference.
    ReleaseAllRecords();
    for (int i = 1; i <= count; ++i) {
        AppendZoneRecord();
        ZoneAt(i - 1)->NightFlowReference = QStringLiteral("R%1").arg(i);
    }
}

void showReport(int start, int finish)
{
    // Start and Finish are record indexes that the report reads when it is shown.
    frmReport()->Start = start;
    frmReport()->Finish = finish;
    ShowForm(frmReport());
}

QString line(const char* label, int spaces, const QString& value)
{
    // Spaces pad each label so the tab falls on one column. For example, "REPORT FOR ZONE:" has 16
    // characters and 19 spaces, which puts the tab at index 35.
    return QString::fromUtf8(label) + QString(spaces, u' ') + u'\t' + value;
}

// The example record: default constants and the results CalcResults gives it.
void makeExampleRecord(ZoneRec& record)
{
    record.NightFlowReference = QStringLiteral("NF-07");
    record.MeasureDate = QStringLiteral("05/03/2024");
    record.AZNP = 45;
    record.MainsLength = 20;
    record.NumConnections = 1500;
    record.NumProperties = 1600;
    record.Population = 6000;
    record.MeasuredMinNF = 30;
    record.UnMetered.edit(0).NumOff = 10;
    record.UnMetered.edit(0).Use = 50;
    record.Metered.edit(0).Use = 1.2;
    CalcResults(record, TheZone().Constants);
}

// A value of a text format as text, whatever its type.
QString describeValue(const QVariant& value)
{
    // Brushes and tab stops have no useful string form, so their colour, style, position and type
    // are written out.
    if (value.metaType() == QMetaType::fromType<QBrush>()) {
        const QBrush brush = value.value<QBrush>();
        return QStringLiteral("brush(%1,%2)").arg(brush.color().name()).arg(int(brush.style()));
    }
    if (value.metaType() == QMetaType::fromType<QTextOption::Tab>()) {
        const auto tab = value.value<QTextOption::Tab>();
        return QStringLiteral("tab(%1,%2)").arg(tab.position).arg(int(tab.type));
    }
    // Lists are described item by item, recursively.
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        QStringList items;
        for (const QVariant& item : value.toList())
            items << describeValue(item);
        return u'[' + items.join(u' ') + u']';
    }
    if (value.metaType() == QMetaType::fromType<QStringList>())
        return value.toStringList().join(u'|');
    if (value.canConvert<QString>())
        return value.toString();
    // Anything else is named by its type alone.
    return QString::fromLatin1(value.typeName());
}

// Every property of a format, by its number.
QString describeFormat(const QTextFormat& format)
{
    QStringList parts;
    const QMap<int, QVariant> properties = format.properties();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        parts << QStringLiteral("%1=%2").arg(it.key(), 0, 16).arg(describeValue(it.value()));
    return u'{' + parts.join(u' ') + u'}';
}

// The document as text: its default font and root frame, then each block with its formats
// and each fragment with its text and character format. Two documents that read and print
// alike give the same description.
QString describeDocument(const QTextDocument& document)
{
    QStringList lines;
    lines << QStringLiteral("font ") + document.defaultFont().toString();
    lines << QStringLiteral("margin %1").arg(document.documentMargin());
    const QTextOption option = document.defaultTextOption();
    lines << QStringLiteral("option wrap %1 alignment %2 flags %3")
                 .arg(int(option.wrapMode()))
                 .arg(int(option.alignment()))
                 .arg(int(option.flags()));
    lines << QStringLiteral("frame ") + describeFormat(document.rootFrame()->frameFormat());
    // Writes each block's number and formats, then every fragment, so a format change in any run
    // shows up.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        lines << QStringLiteral("block %1 %2 %3")
                     .arg(block.blockNumber())
                     .arg(describeFormat(block.blockFormat()), describeFormat(block.charFormat()));
        for (auto it = block.begin(); !it.atEnd(); ++it)
            lines << QStringLiteral("  \"%1\" %2")
                         .arg(it.fragment().text(), describeFormat(it.fragment().charFormat()));
    }
    return lines.join(u'\n') + u'\n';
}

QString fixtureText(const QString& name)
{
    QFile file(QStringLiteral(KORVANE_FIXTURES "/") + name);
    // An unreadable fixture gives an empty string, which fails the comparison.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Prompts::clear();
        ResetZoneState();
        CreateForms();
    }
    void cleanup()
    {
        DestroyForms();
        TfrmReport::SetProgressDelay(1000);
    }

    void oneRecordGivesTheTitleAndOneBlock()
    {
        TheZone().Constants.ZoneName = QStringLiteral("North Hill");
        makeRecords(1);
        makeExampleRecord(*ZoneAt(0));
        showReport(0, 0);

        // Each record adds these thirteen lines and a blank one. Figures show one decimal place
        // and counts show none.
        const QStringList expected{
            line("REPORT FOR ZONE:", 19, "North Hill"),
            line("Reference Number:", 19, "NF-07"),
            line("Measurement Date:", 19, "05/03/2024"),
            line("Mains Length (km):", 18, "20.0"),
            line("Number of Connections:", 14, "1500"),
            line("Number of Properties:", 15, "1600"),
            line("Population:", 25, "6000"),
            line("Average Night Zone Pressure (m):", 4, "45.0"),
            line("Measured Minimum Night Flow (m³/hr):", 1, "30.0"),
            line("Estimated Background Losses (m³/hr):", 1, "5.9"),
            line("Estimated Normal Night Use (m³/hr):", 2, "5.3"),
            line("Expected Night Flow (m³/hr):", 9, "11.2"),
            line("Excess Night Flow (m³/hr):", 11, "18.8"),
            line("Estimated Service Pipe Bursts:", 6, "12.4"),
            QString(),
        };
        QCOMPARE(reportLines(), expected);
    }

    // The whole document, formats included, as the report has always been built: a report of
    // an example record, a blank one and one with texts outside ASCII.
    void documentIsBuiltAsAlways()
    {
        TheZone().Constants.ZoneName = QStringLiteral("North Hill");
        makeRecords(3);
        makeExampleRecord(*ZoneAt(0));
        // Record 1 stays blank, and record 2 holds text outside ASCII and a small negative result.
        ZoneAt(2)->NightFlowReference = QStringLiteral("Caf\u00e9 \u20ac 7");
        ZoneAt(2)->MeasureDate = QStringLiteral("31/12/2023");
        ZoneAt(2)->ESPB = -0.05;
        showReport(0, 2);
        QCOMPARE(describeDocument(*reportEdit()->document()),
                 fixtureText(QStringLiteral("report-document.txt")));
    }

    void labelsAlignBeforeTheTab()
    {
        makeRecords(1);
        showReport(0, 0);
        const QStringList lines = reportLines();
        // The title's tab is at 35, and ordinary labels reach 36: "Reference Number:" is 17
        // characters plus 19 spaces. The five m³/hr flow labels reach 37: "Measured Minimum Night
        // Flow (m³/hr):" is 36 characters plus one space.
        QCOMPARE(lines[0].indexOf(u'\t'), 35);
        for (int i = 1; i <= 13; ++i) {
            const bool flowLabel = i >= 8 && i <= 12;
            QCOMPARE(lines[i].indexOf(u'\t'), flowLabel ? 37 : 36);
        }
    }

    void rangeReportsItsRecordsInListOrder_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("finish");
        QTest::addColumn<QStringList>("references");
        QTest::newRow("rows 3 to 5") << 1 << 3 << QStringList{"R2", "R3", "R4"};
        QTest::newRow("one row") << 2 << 2 << QStringList{"R3"};
        // A Finish before Start still reports the record at Start.
        QTest::newRow("start always reported") << 4 << 1 << QStringList{"R5"};
        // Finish is cut back to the last record. A Start past the end gives no record, only the
        // title.
        QTest::newRow("finish past the end") << 3 << 9 << QStringList{"R4", "R5"};
        QTest::newRow("start past the end") << 7 << 9 << QStringList{};
    }
    void rangeReportsItsRecordsInListOrder()
    {
        QFETCH(int, start);
        QFETCH(int, finish);
        QFETCH(QStringList, references);
        makeRecords(5);
        showReport(start, finish);

        const QStringList lines = reportLines();
        // The reference is each record's first line and the blank line its fourteenth, after the
        // single title line.
        QCOMPARE(lines.size(), 1 + 14 * references.size());
        for (int i = 0; i < references.size(); ++i) {
            QCOMPARE(lines[1 + 14 * i], line("Reference Number:", 19, references[i]));
            QCOMPARE(lines[14 + 14 * i], QString());
        }
    }

    void decimalsAreRoundedToOnePlace_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("12.391") << 12.391 << "12.4";
        QTest::newRow("18.8087") << 18.8087 << "18.8";
        // Negative values also round to the nearest tenth and keep their sign.
        QTest::newRow("negative") << -0.26 << "-0.3";
        // Whole numbers still show one decimal place.
        QTest::newRow("whole") << 7.0 << "7.0";
    }
    void decimalsAreRoundedToOnePlace()
    {
        QFETCH(double, value);
        QFETCH(QString, shown);
        makeRecords(1);
        ZoneAt(0)->ESPB = value;
        ZoneAt(0)->ExcessNF = value;
        showReport(0, 0);
        const QStringList lines = reportLines();
        QCOMPARE(lines[12], line("Excess Night Flow (m³/hr):", 11, shown));
        QCOMPARE(lines[13], line("Estimated Service Pipe Bursts:", 6, shown));
    }

    void resultWithoutRealValueReportsNotApplicable()
    {
        makeRecords(1);
        makeExampleRecord(*ZoneAt(0));
        TheZone().Constants.UnitESPB = 1e-320; // the burst count overflows
        CalcResults(*ZoneAt(0), TheZone().Constants);
        showReport(0, 0);
        const QStringList lines = reportLines();
        QCOMPARE(lines[12], line("Excess Night Flow (m³/hr):", 11, "18.8"));
        // A result that is not a real number prints as n/a, while the other results keep their
        // figures.
        QCOMPARE(lines[13], line("Estimated Service Pipe Bursts:", 6, "n/a"));
    }

    void newZoneReportsEmptyTextsAndZeros()
    {
        // A new zone's record is reported with empty texts, 0 for counts and 0.0 for figures.
        NewZone();
        showReport(0, 0);
        const QStringList lines = reportLines();
        QCOMPARE(lines[0], line("REPORT FOR ZONE:", 19, ""));
        QCOMPARE(lines[1], line("Reference Number:", 19, ""));
        QCOMPARE(lines[2], line("Measurement Date:", 19, ""));
        QCOMPARE(lines[3], line("Mains Length (km):", 18, "0.0"));
        QCOMPARE(lines[4], line("Number of Connections:", 14, "0"));
        QCOMPARE(lines[6], line("Population:", 25, "0"));
        QCOMPARE(lines[13], line("Estimated Service Pipe Bursts:", 6, "0.0"));
    }

    void formatsFollowTheLayout()
    {
        makeRecords(1);
        showReport(0, 0);
        // The editor's own font is Arial at 8 point, and the blocks set their own sizes.
        QCOMPARE(reportEdit()->font().family(), QStringLiteral("Arial"));
        QCOMPARE(reportEdit()->font().pointSize(), 8);

        const QTextDocument* document = reportEdit()->document();
        const auto formatOf = [document](int blockNumber) {
            const QTextBlock block = document->findBlockByNumber(blockNumber);
            // The format of a block's first fragment stands for the whole line.
            return block.begin().fragment().charFormat();
        };
        QTextCharFormat title = formatOf(0);
        QCOMPARE(title.fontPointSize(), 16.0);
        QCOMPARE(title.fontWeight(), int(QFont::Bold));
        QCOMPARE(title.foreground().color(), QColor(Qt::red));
        QTextCharFormat reference = formatOf(1);
        QCOMPARE(reference.fontPointSize(), 12.0);
        QCOMPARE(reference.fontWeight(), int(QFont::Bold));
        QCOMPARE(reference.foreground().color(), QColor(0, 128, 0));
        for (int block = 2; block <= 13; ++block) {
            QTextCharFormat body = formatOf(block);
            QCOMPARE(body.fontPointSize(), 12.0);
            QCOMPARE(body.fontWeight(), int(QFont::Normal));
            QCOMPARE(body.foreground().color(), QColor(Qt::black));
        }

        // 250 points, in the layout's pixels (96 per inch in tests).
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            // Every block, blank ones included, has exactly one tab stop, at 250 × 96 / 72 ≈ 333.3
            // pixels.
            const QList<QTextOption::Tab> tabs = block.blockFormat().tabPositions();
            QCOMPARE(tabs.size(), 1);
            QCOMPARE(tabs.front().position, 250.0 * 96 / 72);
        }
    }

    void opensAtTheTopWithCloseFocused()
    {
        // Twenty records make the text longer than the view, so the scroll position means
        // something.
        makeRecords(20);
        showReport(0, 19);
        QVERIFY(QTest::qWaitForWindowActive(frmReport()));
        QCOMPARE(reportEdit()->textCursor().position(), 0);
        QVERIFY(!reportEdit()->textCursor().hasSelection());
        QCOMPARE(reportEdit()->verticalScrollBar()->value(), 0);
        QCOMPARE(QApplication::focusWidget(),
                 frmReport()->findChild<QPushButton*>(QStringLiteral("CloseBtn")));
    }

    void notRebuiltWhileOpenAndRebuiltOnReopening()
    {
        makeRecords(1);
        showReport(0, 0);
        reportEdit()->moveCursor(QTextCursor::End);
        reportEdit()->insertPlainText(QStringLiteral("checked by J. Smith"));
        ZoneAt(0)->NightFlowReference = QStringLiteral("changed");

        showReport(0, 0); // the Reports command again, while the report is open
        QVERIFY(reportEdit()->toPlainText().contains(QStringLiteral("checked by J. Smith")));
        // The changed reference is not shown, because the open report is kept as it was, typed
        // text included.
        QCOMPARE(reportLines()[1], line("Reference Number:", 19, "R1"));

        QTest::mouseClick(frmReport()->findChild<QPushButton*>(QStringLiteral("CloseBtn")),
                          Qt::LeftButton);
        // Once closed, the next showReport builds afresh from the zone, so the typed text is gone
        // and the new reference appears.
        QVERIFY(!frmReport()->isVisible());
        showReport(0, 0);
        QCOMPARE(reportLines()[1], line("Reference Number:", 19, "changed"));
        QVERIFY(!reportEdit()->toPlainText().contains(QStringLiteral("J. Smith")));
    }

    void aFreshReportHasNothingToUndo()
    {
        makeRecords(3);
        showReport(0, 2);
        // Building leaves no undo step and no modified flag, so the first undo a user can make is
        // their own edit.
        QVERIFY(!reportEdit()->document()->isUndoAvailable());
        QVERIFY(!reportEdit()->document()->isModified());
        reportEdit()->moveCursor(QTextCursor::End);
        reportEdit()->insertPlainText(QStringLiteral("checked"));
        QVERIFY(reportEdit()->document()->isUndoAvailable());
    }

    void aLongBuildShowsItsProgress_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("finished") << false;
        QTest::newRow("cancelled with Escape") << true;
    }
    void aLongBuildShowsItsProgress()
    {
        QFETCH(bool, cancel);
        TfrmReport::SetProgressDelay(0); // shows from the first slice on
        makeRecords(2500);
        bool seen = false;
        QTimer watcher;
        // A zero-interval timer fires from the event loop that runs while the build shows
        // progress. On the first visible dialog it checks that the dialog is modal and, in the
        // cancel row, presses Escape.
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto* progress =
                frmMain()->findChild<QProgressDialog*>(QStringLiteral("ReportProgress"));
            if (!progress || !progress->isVisible() || seen)
                return;
            seen = true;
            QVERIFY(progress->isModal());
            if (cancel)
                QTest::keyClick(progress, Qt::Key_Escape);
        });
        watcher.start(0);
        showReport(0, 2499);
        watcher.stop();

        QVERIFY(seen);
        // Cancelling leaves the report hidden with a single line, while finishing gives 1 + 14 ×
        // 2500 lines. The zone's records are untouched either way.
        QCOMPARE(frmReport()->isVisible(), !cancel);
        QCOMPARE(reportLines().size(), cancel ? 1 : 1 + 14 * 2500);
        QCOMPARE(TheZone().RecordCount(), 2500);
        QVERIFY(Prompts::shownMessages().isEmpty());
        // No window is left behind, not even a hidden progress dialog.
        QVERIFY(!frmMain()->findChild<QProgressDialog*>());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);

        // Nothing is left over: the next Reports command builds the report afresh.
        TfrmReport::SetProgressDelay(1000);
        // Closing the window before the next Reports command makes it build afresh, with one
        // record giving 15 lines.
        frmReport()->close();
        showReport(0, 0);
        QVERIFY(frmReport()->isVisible());
        QCOMPARE(reportLines().size(), 1 + 14);
    }

    void escapeCloses()
    {
        makeRecords(1);
        showReport(0, 0);
        QVERIFY(QTest::qWaitForWindowActive(frmReport()));
        // Escape on the active report window hides it.
        QTest::keyClick(frmReport(), Qt::Key_Escape);
        QVERIFY(!frmReport()->isVisible());
    }
};

KORVANE_GUI_TEST_MAIN(TestReport)
#include "tst_report.moc"

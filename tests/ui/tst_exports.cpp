/*
 * Tests the table exports end to end by reading each output back. CSV files go through a small
 * quoted-field parser, XLSX archives are opened with the external unzip tool and their XML probed
 * with regular expressions, and copies are read from the clipboard. Helpers build a fixed two-row
 * sample table with awkward cells, and a zone of records whose results CalcResults fills in, so
 * expected cells can be checked by value and by type. init and cleanup rebuild the forms and clear
 * recorded prompts around every test, so messages and chosen file names cannot pass from one test
 * to the next.
 */
#include "tests/support/guitest.h"

#include "analysis/uBurstLog.h"
#include "analysis/uLeakageTotals.h"
#include "analysis/uStepDetection.h"
#include "model/uCalc.h"
#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "ui/fmGraph.h"
#include "ui/fmMain.h"
#include "ui/fmStats.h"
#include "ui/fmTrend.h"
#include "ui/uMainGrid.h"
#include "ui/uTableExports.h"
#include "ui/uXlsx.h"

#include <QAction>
#include <QClipboard>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTableView>

// Every export is read back: CSV parsed, XLSX unzipped and its sheet's XML read, the clipboard
// read.

namespace {

// RFC 4180 fields, quotes doubled inside quoted fields.
QList<QStringList> parseCsv(const QString& text)
{
    // A row is appended only when a newline is read, so every row, the last one included, must end
    // with '\n' to be counted; the row counts checked below rely on that.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    // True from an opening quote to its closing quote; commas and newlines met in that stretch are
    // kept as field text.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one literal quote and ++i skips its second
            // half: "a""b" reads as a"b.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            // A quote outside a quoted stretch only opens one; the quote itself is never added to
            // the field.
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            row << field;
            field.clear();
            rows << row;
            row.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

QString readFile(const QString& name)
{
    QFile file(name);
    // A file that cannot be opened reads as an empty string, so a missing export shows up as a
    // failed comparison of its content, not as a crash.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A member of the XLSX archive; empty when unzip is missing or fails.
QString unzipped(const QString& archive, const QString& member)
{
    QProcess unzip;
    // -p writes the member to standard output instead of to disk, so nothing is extracted beside
    // the archive.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, member});
    // waitForFinished uses Qt's default 30 second timeout; a failure to start or a timeout also
    // gives the empty result.
    if (!unzip.waitForFinished() || unzip.exitCode() != 0)
        return {};
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The cell `reference` ("C2") of the sheet: its type attribute and its value element's text.
struct SheetCell
{
    // The t attribute; empty for a number cell.
    QString type;
    // The s attribute, the style index that gives a cell its number format.
    QString style;
    // Text of the <v> element; empty when the cell has none.
    QString value;
};

SheetCell cellOf(const QString& sheetXml, const QString& reference)
{
    // The r attribute must come first and be followed by its closing quote, so "C2" cannot match
    // "C20". [^>]* takes all further attributes, and the value group is optional so a cell without
    // <v> still matches with an empty value.
    const QRegularExpression pattern(
        QStringLiteral("<c r=\"%1\"([^>]*)>(?:<v>([^<]*)</v>)?").arg(reference));
    const QRegularExpressionMatch match = pattern.match(sheetXml);
    if (!match.hasMatch())
        return {};
    const QString attributes = match.captured(1);
    // A missing attribute yields an empty string, because captured(1) of a failed match is empty.
    const auto attribute = [&attributes](const char* name) {
        const QRegularExpression a(QStringLiteral("%1=\"([^\"]*)\"").arg(QLatin1String(name)));
        return a.match(attributes).captured(1);
    };
    // In SheetCell's field order: type, style, value.
    return {attribute("t"), attribute("s"), match.captured(2)};
}

// Two rows that exercise the edge cases: a reference with a comma and quotes, which CSV must
// quote; a QDate; a fraction and an integer; an invalid QVariant for an empty cell; and 0.1 + 0.2,
// which in double is not 0.3, so only a write with enough digits reads back equal.
ExportTable sampleTable()
{
    ExportTable table;
    table.sheetName = QStringLiteral("Sample");
    table.headings = {QStringLiteral("Reference"), QStringLiteral("Date"),
                      QStringLiteral("Excess Night Flow (m³/hr)"), QStringLiteral("Nights")};
    table.rows.append({QStringLiteral("NF-1, \"north\""), QDate(2024, 3, 5), 12.5, 7});
    table.rows.append({QStringLiteral("NF-2"), QVariant(), 0.1 + 0.2, 0});
    return table;
}

// Replaces the zone's records with recordCount records a week apart from 5 March 2024, alike but
// for the measured minimum night flow 30 + i: the third record (i = 2) has 32 and the date
// 19/03/2024. Each record's results are computed and the main view refreshed, so the grid and the
// exports see them.
void makeZone(int recordCount)
{
    TheZone().Constants.ZoneName = QStringLiteral("North Hill");
    ReleaseAllRecords();
    for (int i = 0; i < recordCount; ++i) {
        AppendZoneRecord();
        ZoneRec& record = *ZoneAt(i);
        record.NightFlowReference = QStringLiteral("NF-%1").arg(i + 1);
        // MeasureDate is text, written day first.
        record.MeasureDate =
            QDate(2024, 3, 5).addDays(7 * i).toString(QStringLiteral("dd/MM/yyyy"));
        record.AZNP = 45;
        record.MainsLength = 20;
        record.NumConnections = 1500;
        record.NumProperties = 1600;
        record.Population = 6000;
        record.MeasuredMinNF = 30 + i;
        CalcResults(record, TheZone().Constants);
    }
    frmMain()->RefreshView();
}

} // namespace

class TestExports : public QObject
{
    Q_OBJECT

private:
    // One temporary folder for the whole run, shared by the tests, which is why each one writes
    // under its own file name.
    QTemporaryDir folder;

    // Marks the test skipped when no unzip executable is on the search path.
    static void requireUnzip()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QSKIP("unzip is not installed");
    }

private slots:
    // The main form is shown because the export and copy tests trigger its actions and send keys
    // to its grid.
    void init()
    {
        Prompts::clear();
        ResetZoneState();
        CreateForms();
        frmMain()->show();
    }
    void cleanup() { DestroyForms(); }

    void csvReadsBackCellForCell()
    {
        const QString file = folder.filePath(QStringLiteral("sample.csv"));
        WriteCsv(sampleTable(), file);
        const QList<QStringList> rows = parseCsv(readFile(file));
        // The heading row plus the two data rows. Row 1 shows quoting (the comma and the doubled
        // quotes), the date written as yyyy-MM-dd and 12.5 with no trailing zeros; row 2's invalid
        // date becomes an empty field.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0],
                 QStringList({"Reference", "Date", "Excess Night Flow (m³/hr)", "Nights"}));
        QCOMPARE(rows[1], QStringList({"NF-1, \"north\"", "2024-03-05", "12.5", "7"}));
        QCOMPARE(rows[2][1], QString());
        // As many digits as read back to the same number.
        QCOMPARE(rows[2][2].toDouble(), 0.1 + 0.2);
    }

    void xlsxHoldsNumbersDatesAndHeadingsWithUnits()
    {
        requireUnzip();
        const QString file = folder.filePath(QStringLiteral("sample.xlsx"));
        WriteXlsx(sampleTable(), file);
        // The first worksheet sits at this fixed path inside the archive.
        const QString sheet = unzipped(file, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY2(!sheet.isEmpty(), "no sheet in the workbook");
        const QString strings = unzipped(file, QStringLiteral("xl/sharedStrings.xml"));
        // Text cells and headings go to the shared string table, so the unit and the quoted
        // reference are looked for there, not in the sheet.
        QVERIFY(strings.contains(QStringLiteral("Excess Night Flow (m³/hr)")));
        // Either form is valid XML text for a quote.
        QVERIFY(strings.contains(QStringLiteral("NF-1, &quot;north&quot;")) ||
                strings.contains(QStringLiteral("NF-1, \"north\"")));
        // A number is a number cell (no type attribute), not a string.
        QCOMPARE(cellOf(sheet, "C2").type, QString());
        QCOMPARE(cellOf(sheet, "C2").value, QStringLiteral("12.5"));
        QCOMPARE(cellOf(sheet, "D2").value, QStringLiteral("7"));
        // A date is its serial day number with a date format: 2024-03-05 is day 45356.
        const SheetCell date = cellOf(sheet, "B2");
        QCOMPARE(date.type, QString());
        QCOMPARE(date.value.toDouble(), 45356.0);
        // The style index points at a number format; the next check only finds a yyyy-mm-dd format
        // somewhere in styles.xml.
        QVERIFY(!date.style.isEmpty());
        QVERIFY(unzipped(file, QStringLiteral("xl/styles.xml")).contains("yyyy-mm-dd"));
        // The empty cell stays empty.
        QCOMPARE(cellOf(sheet, "B3").value, QString());
        // The table's sheetName becomes the sheet's name in the workbook.
        QVERIFY(unzipped(file, QStringLiteral("xl/workbook.xml")).contains("name=\"Sample\""));
    }

    // Writing over an existing file must leave only the new archive: listing hidden files too
    // catches any temporary or lock file left beside it, and the leading PK, the zip signature,
    // shows the three old bytes were replaced.
    void xlsxReplacesAnOldFileAndLeavesNothingBeside()
    {
        // A folder of its own, since the shared folder holds other tests' files and the listing
        // must see only this one.
        QTemporaryDir here;
        const QString file = here.filePath(QStringLiteral("table.xlsx"));
        {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        WriteXlsx(sampleTable(), file);
        // Exactly one entry, the exported file itself.
        QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"table.xlsx"});
        QVERIFY(readFile(file).startsWith(QStringLiteral("PK")));
    }

    void anUnwritableFolderIsReportedByName_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("csv") << "csv";
        QTest::newRow("xlsx") << "xlsx";
    }
    // The target lies in a folder that does not exist, so both writers must throw FileError with a
    // message naming the file; reaching QFAIL means nothing was thrown.
    void anUnwritableFolderIsReportedByName()
    {
        QFETCH(QString, suffix);
        const QString file = folder.filePath(QStringLiteral("no-such-folder/table.") + suffix);
        try {
            if (suffix == QLatin1String("csv"))
                WriteCsv(sampleTable(), file);
            else
                WriteXlsx(sampleTable(), file);
            QFAIL("no error");
        } catch (const FileError& error) {
            QVERIFY2(error.message().contains(QStringLiteral("table.") + suffix),
                     qPrintable(error.message()));
        }
    }

    // One Export action writes XLSX or CSV by the suffix of the file that Prompts::setNextFileName
    // supplies to the save dialog. Row 4 is the third record after the heading row, so D4 is 30 +
    // 2 = 32; B2 is the first record's date as a serial day.
    void fileExportWritesEveryRecordAsXlsxOrCsv()
    {
        requireUnzip();
        makeZone(3);
        auto* exportAction = frmMain()->findChild<QAction*>(QStringLiteral("actExport"));
        QVERIFY(exportAction);

        const QString xlsx = folder.filePath(QStringLiteral("records.xlsx"));
        Prompts::setNextFileName(xlsx);
        exportAction->trigger();
        // No message box may appear; when one does, its text is printed with the failure.
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        // Success is reported in the status bar with the path in native separators.
        QVERIFY(frmMain()->statusBar()->currentMessage().contains(QDir::toNativeSeparators(xlsx)));
        const QString sheet = unzipped(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
        QCOMPARE(cellOf(sheet, "D4").value, QStringLiteral("32")); // the third record's MNF
        QVERIFY(!cellOf(sheet, "H4").value.isEmpty());             // its excess, a number
        QCOMPARE(cellOf(sheet, "H4").type, QString());
        QCOMPARE(cellOf(sheet, "B2").value.toDouble(), 45356.0);

        const QString csv = folder.filePath(QStringLiteral("records.csv"));
        Prompts::setNextFileName(csv);
        exportAction->trigger();
        const QList<QStringList> rows = parseCsv(readFile(csv));
        // The heading row plus three records, nine columns each. Column 7 is compared with the
        // third record's computed ExcessNF, so the CSV keeps its full value.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].size(), 9);
        QCOMPARE(rows[0][3], QStringLiteral("Measured Min. Night Flow (m³/hr)"));
        QCOMPARE(rows[3][0], QStringLiteral("NF-3"));
        QCOMPARE(rows[3][1], QStringLiteral("2024-03-19"));
        QCOMPARE(rows[3][7].toDouble(), ZoneAt(2)->ExcessNF);
    }

    // Ctrl+C on the grid and the Edit menu's Copy action must give the same clipboard text for the
    // same selection.
    void ctrlCAndEditCopyPutTheSelectedCellsOnTheClipboard()
    {
        makeZone(3);
        TMainGrid* grid = frmMain()->MainGrid();
        // Key sequences reach the grid only once its window is active.
        QVERIFY(waitActive(frmMain()));
        grid->setFocus();
        // Rows 0 and 1 by columns 0 to 3: a two by four block.
        grid->selectionModel()->select(
            QItemSelection(grid->model()->index(0, 0), grid->model()->index(1, 3)),
            QItemSelectionModel::ClearAndSelect);
        QApplication::clipboard()->clear();
        QTest::keySequence(grid, QKeySequence::Copy);
        const QString copied = QApplication::clipboard()->text();
        // Cells are tab separated and each row ends with a newline, so two rows give two newlines.
        QCOMPARE(copied.count(u'\n'), 2);
        const QStringList firstRow = copied.section(u'\n', 0, 0).split(u'\t');
        QCOMPARE(firstRow.size(), 4);
        QCOMPARE(firstRow[0], QStringLiteral("NF-1"));
        // Column 3 is the first record's measured minimum night flow, 30.
        QCOMPARE(firstRow[3].toDouble(), 30.0);
        QCOMPARE(copied.section(u'\n', 1, 1).section(u'\t', 0, 0), QStringLiteral("NF-2"));

        // Cleared again, so the comparison sees the action's own output and not the earlier copy.
        QApplication::clipboard()->clear();
        frmMain()->findChild<QAction*>(QStringLiteral("actCopy"))->trigger();
        QCOMPARE(QApplication::clipboard()->text(), copied);
    }

    // Five daily points from 1 January 2024. StartPoint and RepairPoint are point indexes, so 1
    // and 3 become 2 and 4 January. The second burst has no repair point and a NaN burst figure,
    // and both must come out as invalid QVariants, which the writers leave empty.
    void burstLogTableHasDatesAndUnits()
    {
        TrendSeries series;
        for (int i = 0; i < 5; ++i)
            series.Points.push_back({i, QDate(2024, 1, 1).addDays(i), 10, 5, 5, 45});
        BurstEntry burst;
        burst.StartPoint = 1;
        burst.RepairPoint = 3;
        burst.Size = 2.5;
        burst.Bursts = 1.4;
        burst.Nights = 2;
        BurstEntry running;
        running.StartPoint = 4;
        running.Size = 1;
        running.Bursts = std::numeric_limits<double>::quiet_NaN();
        const ExportTable table = BurstLogTable({burst, running}, series);
        QVERIFY(table.headings.contains(QStringLiteral("Size (m³/hr)")));
        QCOMPARE(table.rows.size(), 2);
        QCOMPARE(table.rows[0][1], QVariant(QDate(2024, 1, 2)));
        QCOMPARE(table.rows[0][3], QVariant(QDate(2024, 1, 4)));
        QCOMPARE(table.rows[0][4].toDouble(), 2.5);
        QVERIFY(!table.rows[1][3].isValid()); // still running: no repair
        QVERIFY(!table.rows[1][5].isValid()); // no real value: empty
    }

    // Each chart window saves its chart as PNG and SVG, chosen by the file's suffix.
    void chartsSaveAsPngAndSvg_data()
    {
        // Six rows: each of the three windows with each of the two suffixes.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("suffix");
        for (const char* window : {"graph", "trend", "sensitivity"})
            for (const char* suffix : {"png", "svg"})
                QTest::addRow("%s %s", window, suffix) << window << suffix;
    }
    void chartsSaveAsPngAndSvg()
    {
        QFETCH(QString, window);
        QFETCH(QString, suffix);
        // Twelve records give every chart something to draw; the suffix of the file chosen through
        // Prompts decides the format.
        makeZone(12);
        const QString file = folder.filePath(window + u'.' + suffix);
        Prompts::setNextFileName(file);
        if (window == QLatin1String("graph")) {
            ShowForm(frmGraph());
            click(frmGraph(), "SaveChartBtn");
        } else if (window == QLatin1String("trend")) {
            ShowForm(frmTrend());
            click(frmTrend(), "SaveChartBtn");
        } else {
            ShowForm(frmStats());
            // The sensitivity chart lives in frmStats and is saved through an action rather than a
            // button.
            frmStats()->findChild<QAction*>(QStringLiteral("SaveChartAction"))->trigger();
        }
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        QVERIFY(QFileInfo::exists(file));
        if (suffix == QLatin1String("png")) {
            const QImage image(file);
            QVERIFY(!image.isNull());
            // A minimum size rules out an empty or collapsed chart.
            QVERIFY(image.width() > 200 && image.height() > 100);
            // Something is drawn: not one colour all over.
            bool drawn = false;
            // Every fourth pixel along the middle row is compared with the top-left corner; any
            // difference counts as drawn.
            for (int x = 0; x < image.width() && !drawn; x += 4)
                drawn = image.pixel(x, image.height() / 2) != image.pixel(0, 0);
            QVERIFY(drawn);
        } else {
            QSvgRenderer svg(file);
            QVERIFY(svg.isValid());
            QVERIFY(svg.defaultSize().width() > 200);
            // A drawn chart's SVG holds text or path elements.
            QVERIFY(readFile(file).contains(QStringLiteral("<text")) ||
                    readFile(file).contains(QStringLiteral("<path")));
        }
    }

    // A window's table exports as it stands, its texts made numbers and dates again.
    void theTrendWindowsLogExportsAsItStands()
    {
        // Forty weekly records; raising the measured minimum by 15 from record 20 on gives the
        // burst log something to list.
        makeZone(40);
        for (int i = 20; i < 40; ++i) {
            ZoneAt(i)->MeasuredMinNF += 15; // a burst half way
            CalcResults(*ZoneAt(i), TheZone().Constants);
        }
        frmMain()->RefreshView();
        ShowForm(frmTrend());
        const auto* log = frmTrend()->findChild<QTableView*>(QStringLiteral("BurstLog"));
        QVERIFY(log);
        const QString csv = folder.filePath(QStringLiteral("log.csv"));
        Prompts::setNextFileName(csv);
        click(frmTrend(), "ExportBtn");
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        const QList<QStringList> rows = parseCsv(readFile(csv));
        // A heading row plus one row per row of the view, as many columns as the view, and the
        // first heading is the view's header text with line breaks and repeated blanks collapsed
        // by simplified().
        QCOMPARE(rows.size(), 1 + log->model()->rowCount());
        QCOMPARE(rows[0].size(), log->model()->columnCount());
        QCOMPARE(rows[0][0], log->model()->headerData(0, Qt::Horizontal).toString().simplified());
    }

    // ModelTable turns displayed text back into typed values: day-first 05/03/2024 becomes a QDate
    // and -2.50 the double -2.5, while 007 stays text with its leading zeros and a plain word
    // stays text. Headings are kept with their units.
    void textCellsBecomeNumbersAndDatesAgain()
    {
        QStandardItemModel model(1, 4);
        model.setHorizontalHeaderLabels({"Date", "Size (m³/hr)", "Reference", "Note"});
        model.setItem(0, 0, new QStandardItem(QStringLiteral("05/03/2024")));
        model.setItem(0, 1, new QStandardItem(QStringLiteral("-2.50")));
        model.setItem(0, 2, new QStandardItem(QStringLiteral("007")));
        model.setItem(0, 3, new QStandardItem(QStringLiteral("repair")));
        const ExportTable table = ModelTable(model, QStringLiteral("Log"));
        QCOMPARE(table.headings.at(1), QStringLiteral("Size (m³/hr)"));
        QCOMPARE(table.rows[0][0], QVariant(QDate(2024, 3, 5)));
        QCOMPARE(table.rows[0][1], QVariant(-2.5));
        QCOMPARE(table.rows[0][2], QVariant(QStringLiteral("007")));
        QCOMPARE(table.rows[0][3], QVariant(QStringLiteral("repair")));
    }

    // One leap-year total of 366 days, checked by column: 1 is the first date, 6 the volume, the
    // last the ILI. No connections were set and no unit cost given, so columns 8 and 10 must be
    // invalid and export empty.
    void leakageTableHasItsPeriodsAndTheIli()
    {
        LeakageTotal year;
        year.Year = 2024;
        year.First = QDate(2024, 1, 1);
        year.Last = QDate(2024, 12, 31);
        year.DaysMeasured = 366;
        year.VolumeM3 = 36600;
        year.Ili = 2.5;
        const ExportTable table = LeakageTable({year}, QStringLiteral("GBP"));
        QVERIFY(table.headings.contains(QStringLiteral("Volume (m³)")));
        QVERIFY(table.headings.contains(QStringLiteral("Value (GBP)")));
        QCOMPARE(table.rows.size(), 1);
        QCOMPARE(table.rows[0][1], QVariant(QDate(2024, 1, 1)));
        QCOMPARE(table.rows[0][6].toDouble(), 36600.0);
        QCOMPARE(table.rows[0].last().toDouble(), 2.5);
        QVERIFY(!table.rows[0][8].isValid());  // no connections: no figure
        QVERIFY(!table.rows[0][10].isValid()); // no unit cost: no value
    }
};

KORVANE_GUI_TEST_MAIN(TestExports)
#include "tst_exports.moc"

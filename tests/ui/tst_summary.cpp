/*
 * Checks the manager's summary PDF end to end. initTestCase generates a year-long zone with three
 * planted steps, saves it as a zone data file and keeps a calculated copy in m_zone. Each test
 * then writes a PDF from a saved file and reads it back through pdfinfo and pdftotext. The
 * expected leakage figures come from the same analysis and table-model functions, so the printed
 * text is compared with them rather than with fixed numbers. The last two tests run the program's
 * binary as a child process and check its exit code and error output.
 */
#include "tests/support/guitest.h"

#include "analysis/uLeakageTotals.h"
#include "model/uCalc.h"
#include "tests/support/zoneseries.h"
#include "ui/uLeakageTableModel.h"
#include "ui/uStartup.h"
#include "ui/uSummaryReport.h"
#include "workbook/uWorkbookData.h"
#include "workbook/uZoneFiles.h"

// The summary for a manager, written as a PDF file and read back with poppler's tools, and the
// same from the command line without a display.

namespace {

// Outcome of one child process: stdout is decoded as UTF-8 and stderr in the local 8-bit encoding.
struct ProcessResult
{
    // Stays -1 when the process did not start, did not finish in time or crashed, so none of these
    // reads as success.
    int exitCode = -1;
    QString output;
    QString errors;
};

// Runs a program to completion, waiting up to 120 seconds for it to finish. When either wait
// fails, the result carries -1 and QProcess's error text in place of the output.
ProcessResult run(const QString& program, const QStringList& arguments,
                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(120000))
        return {-1, {}, process.errorString()};
    // A crash keeps whatever output was read but still reports -1, since an exit code has no
    // meaning after an abnormal exit.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// Reads the "Pages:" line of pdfinfo's report. A missing or unreadable file gives no match, the
// empty capture converts to 0, and the callers' one-to-two page check then fails.
int pageCount(const QString& pdf)
{
    const ProcessResult info = run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(info.output).captured(1).toInt();
}

// With -layout, pdftotext keeps a table row's cells on one line, which the row pattern in the
// leakage test relies on. The "-" argument sends the text to stdout.
QString pdfText(const QString& pdf)
{
    // The fonts join "fl" and "fi" into single glyphs, which pdftotext gives back as such.
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
        .output.replace(QChar(0xFB02), QStringLiteral("fl"))
        .replace(QChar(0xFB01), QStringLiteral("fi"));
}

} // namespace

// State shared by every test. folder holds each file written and is removed with the object.
// zoneFile is the saved zone data, and m_zone is the same zone with its results calculated.
class TestSummary : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder;
    QString zoneFile;
    Zone m_zone;

private slots:
    void initTestCase()
    {
        // QSKIP in initTestCase skips every test of the class, the command-line ones included.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed (package poppler-utils)");
        // A year of nights like a real zone's: a burst in spring, repaired in summer, and one
        // in the autumn still running at the end.
        SeriesShape shape;
        shape.Nights = 365;
        shape.MissingShare = 0.02;
        const GeneratedSeries series =
            GenerateSeries(shape, {{100, 6, 0}, {180, -6, 0}, {300, 5, 0}}, 17);
        Zone zone = ZoneOfSeries(series);
        zone.Constants.ZoneName = QStringLiteral("N07 Millbrook");
        zoneFile = folder.filePath(QStringLiteral("millbrook.zmd"));
        WorkbookData data;
        // Written before the zone is moved into m_zone on the next line; moving first would save
        // an emptied zone.
        SaveZoneFile(zone, data, zoneFile, ZoneFileKind::ZoneData);
        m_zone = std::move(zone);
        // Results are calculated only on the in-memory copy, which the leakage test builds its
        // expected figures from; the PDFs are always written from saved files.
        for (const auto& record : m_zone.Records)
            CalcResults(*record, m_zone.Constants);
    }

    void theSummaryFitsTwoPagesAndSaysWhatAManagerNeeds()
    {
        const QString pdf = folder.filePath(QStringLiteral("summary.pdf"));
        // No period bounds are given. On failure the page count is printed.
        WriteSummaryPdf(zoneFile, pdf, {}, {});
        const int pages = pageCount(pdf);
        QVERIFY2(pages >= 1 && pages <= 2, qPrintable(QString::number(pages)));
        const QString text = pdfText(pdf);
        // Each phrase must appear somewhere in the text; a failure names the missing phrase.
        for (const char* expected :
             {"Summary of zone N07 Millbrook", "Period:", "2 Jan 2023", "Latest night",
              "Measured minimum night flow", "Equivalent service pipe bursts", "P10", "P90",
              "seed 20240607", "Bursts running", "Night flow trend", "Burst log", "running"})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
    }

    // A workbook with a unit cost and a private pipe length: the year's leakage, its lost value
    // and its ILI as the core gives them, and each warning on the ILI's range once.
    void theLeakagePerYearComesWithItsValueAndIli()
    {
        // These settings reach the report only through the workbook data, which is why this test
        // saves a second file of the Workbook kind instead of using zoneFile.
        ZoneSettings settings;
        settings.unitCost = 1.4;
        settings.currency = QStringLiteral("EUR");
        settings.privatePipeKm = 5;
        settings.nightDayFactor = 20;
        WorkbookData data;
        data.settings = settings;
        const QString kvz = folder.filePath(QStringLiteral("millbrook.kvz"));
        SaveZoneFile(m_zone, data, kvz, ZoneFileKind::Workbook);
        const QString pdf = folder.filePath(QStringLiteral("leakage.pdf"));
        WriteSummaryPdf(kvz, pdf, {}, {});
        const int pages = pageCount(pdf);
        QVERIFY2(pages >= 1 && pages <= 2, qPrintable(QString::number(pages)));
        const QString text = pdfText(pdf);
        // fromUtf8 rather than QLatin1String, because "m³" is not Latin-1.
        for (const char* expected : {"Leakage per year", "Days measured", "Volume (m³)",
                                     "Lost value (EUR)", "ILI", "night-day factor of 20 hours"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);

        // Recomputed from m_zone with the same settings, so the expected row comes from the
        // functions that fill the report's table.
        const std::vector<LeakageTotal> years =
            LeakageTotals(BuildLeakageSeries(m_zone, {}, settings), LeakagePeriod::Year, settings);
        QVERIFY(!years.empty());
        const LeakageTotal& year = years.front();
        // A year without a value, or with a non-finite ILI, would leave the value and ILI cells
        // with nothing meaningful to look for.
        QVERIFY(year.Value && std::isfinite(year.Ili));
        // The first year's row is its label, three day counts, then four cells formatted by the
        // table model, separated by any whitespace. The cells are escaped because formatted
        // numbers can hold dots or other pattern characters. The three integer args fill %1 to %3,
        // and the four-string arg fills %4 to %7 in order.
        const QRegularExpression row(
            QStringLiteral("2023\\s+%1\\s+%2\\s+%3\\s+%4\\s+%5\\s+%6\\s+%7")
                .arg(year.DaysMeasured)
                .arg(year.DaysEstimated)
                .arg(year.DaysFilled)
                .arg(QRegularExpression::escape(
                         TLeakageTableModel::CellText(year, TLeakageTableModel::VolumeColumn)),
                     QRegularExpression::escape(
                         TLeakageTableModel::CellText(year, TLeakageTableModel::PerDayColumn)),
                     QRegularExpression::escape(
                         TLeakageTableModel::CellText(year, TLeakageTableModel::ValueColumn)),
                     QRegularExpression::escape(
                         TLeakageTableModel::CellText(year, TLeakageTableModel::IliColumn))));
        QVERIFY2(row.match(text).hasMatch(), qPrintable(text));
        // Computed from the same years. At least one warning is required so that the count check
        // below tests something.
        const QStringList warnings = CheckIliRange(years).Warnings();
        QVERIFY(!warnings.isEmpty());
        // pdftotext breaks the lines where the page did: compare the words alone.
        const QString words = text.simplified();
        // Exactly once: a warning that is missing and a warning printed twice both fail.
        for (const QString& warning : warnings)
            QVERIFY2(words.count(warning.simplified()) == 1, qPrintable(warning));
    }

    // The fixed seed gives the same figures each time.
    void theSameZoneGivesTheSameSummary()
    {
        const QString first = folder.filePath(QStringLiteral("first.pdf"));
        const QString second = folder.filePath(QStringLiteral("second.pdf"));
        WriteSummaryPdf(zoneFile, first, {}, {});
        WriteSummaryPdf(zoneFile, second, {}, {});
        // The two texts are compared, not the files' bytes.
        QCOMPARE(pdfText(first), pdfText(second));
    }

    void aPeriodNarrowsTheSummary()
    {
        const QString pdf = folder.filePath(QStringLiteral("spring.pdf"));
        // A spring period inside the one-year record; the heading must show both bounds in the
        // report's long date form.
        WriteSummaryPdf(zoneFile, pdf, QDate(2023, 3, 1), QDate(2023, 5, 31));
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("1 Mar 2023 to 31 May 2023")), qPrintable(text));
    }

    // Without any display: the program picks the offscreen platform itself.
    void theCommandLineWritesTheSummaryWithoutADisplay()
    {
        const QString pdf = folder.filePath(QStringLiteral("command.pdf"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With all three variables removed, the child has no platform setting and no display to
        // connect to.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // The binary's folder comes from a build-time macro joined to the literal. Only --from is
        // given, so only the start of the heading is checked.
        const ProcessResult result =
            run(QStringLiteral(KORVANE_BINARY_DIR "/korvane"),
                {QStringLiteral("--summary"), zoneFile, QStringLiteral("--pdf"), pdf,
                 QStringLiteral("--from"), QStringLiteral("2023-06-01")},
                environment);
        // On failure, the child's error output is shown.
        QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
        QVERIFY(pdfText(pdf).contains(QStringLiteral("1 Jun 2023 to")));
    }

    void aMissingZoneFileIsReportedByName()
    {
        // The zone file does not exist. The program must exit with 1 and name the file in its
        // error output.
        const ProcessResult result =
            run(QStringLiteral(KORVANE_BINARY_DIR "/korvane"),
                {QStringLiteral("--summary"), folder.filePath(QStringLiteral("none.zmd")),
                 QStringLiteral("--pdf"), folder.filePath(QStringLiteral("none.pdf"))});
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.errors.contains(QStringLiteral("none.zmd")), qPrintable(result.errors));
    }
};

// Test entry point from the GUI test support header.
KORVANE_GUI_TEST_MAIN(TestSummary)
#include "tst_summary.moc"

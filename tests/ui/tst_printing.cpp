/*
 * Drives the Print buttons of the report and chart windows and checks the printouts with the
 * poppler tools pdfinfo and pdftotext. Most tests run with no printer at all. In those tests the
 * answer queued through Prompts names a PDF file for the print dialog, and the test then reads
 * that file. The two queue tests add a CUPS-PDF queue to a private CUPS server that a shell script
 * starts. They read the PDF files that queue writes and the documents CUPS keeps in its spool.
 * initTestCase must set CUPS_SERVER and start the server before any test runs, and cleanup removes
 * the queue so the next test again sees no printer.
 */
#include "tests/support/guitest.h"

#include "model/uCalc.h"
#include "model/uGlobals.h"
#include "ui/fmDate.h"
#include "ui/fmGraph.h"
#include "ui/fmMain.h"
#include "ui/fmReport.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>

// Printing through the real print path. Every test talks to a private CUPS server of its own
// (CUPS_SERVER points into a temporary folder), so the machine's printers are never seen.
// Without a queue there, the program finds no printer at all and its print dialog opens on a PDF
// file. The tests answer the print dialog through the prompt interface.

namespace {

// The zone name becomes the report title, the PDF's Title and the end of the suggested file name,
// so its spaces and parentheses pass through every one of those paths.
const QString ZoneName = QStringLiteral("North Hill (DMA 7)");
// CUPS-PDF keeps each queue's settings in the system's CUPS folder, so runs side by side need
// queues of their own.
const QString QueueName =
    QStringLiteral("KorvaneTestPDF%1").arg(QCoreApplication::applicationPid());

// The outcome of one child process. exitCode stays -1 when the program could not start, ran past
// the timeout or crashed, and errors then holds the reason.
struct ProcessResult
{
    int exitCode = -1;
    QString output;
    QString errors;
};

// Runs a program to its end and waits up to 120 seconds. stdout is decoded in the local 8-bit
// encoding, and stderr is trimmed so it reads as one message in skip and failure texts.
ProcessResult run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(120000))
        return {-1, {}, process.errorString()};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError()).trimmed()};
}

// pdfinfo's "Key: value" lines.
QMap<QString, QString> pdfInfo(const QString& file)
{
    QMap<QString, QString> info;
    const ProcessResult result = run(QStringLiteral("pdfinfo"), {file});
    // An empty map means pdfinfo could not read the file. waitForPrintedFile takes that to mean
    // the job is not finished yet.
    if (result.exitCode != 0)
        return info;
    for (const QString& line : result.output.split(u'\n')) {
        // Splits at the first colon only, so values that hold colons keep them. Lines with no
        // colon, or with the colon first, are dropped.
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return info;
}

bool isLandscape(const QMap<QString, QString>& info)
{
    // "842 x 595 pts (A4)", turned by "Page rot" when that is 90 or 270.
    const QStringList size = info.value(QStringLiteral("Page size")).split(u' ');
    // With fewer than three words there is no size to read, and the page counts as not landscape.
    if (size.size() < 3)
        return false;
    // Given "842 x 595 pts (A4)", the words are 842, x, 595, so the page is wide. A rotation of 90
    // turns it upright and the result is false, while 0 or 180 keep it landscape.
    const bool wide = size[0].toDouble() > size[2].toDouble();
    const bool turned = info.value(QStringLiteral("Page rot")).toInt() % 180 != 0;
    return wide != turned;
}

// Replaces the zone's records with recordCount filled ones. Each record gets its own reference
// NF-1, NF-2, ..., a date one week after the record before it and a minimum night flow one higher,
// so records and pages can be told apart. Record 0 carries the example figures, whose burst
// estimate shows as 12.4.
void makeZone(int recordCount)
{
    TheZone().Constants.ZoneName = ZoneName;
    ReleaseAllRecords();
    for (int i = 0; i < recordCount; ++i) {
        AppendZoneRecord();
        ZoneRec& record = *ZoneAt(i);
        record.NightFlowReference = QStringLiteral("NF-%1").arg(i + 1);
        record.MeasureDate =
            QDate(2024, 3, 5).addDays(7 * i).toString(QStringLiteral("dd/MM/yyyy"));
        record.AZNP = 45;
        record.MainsLength = 20;
        record.NumConnections = 1500;
        record.NumProperties = 1600;
        record.Population = 6000;
        record.MeasuredMinNF = 30 + i;
        record.UnMetered.edit(0).NumOff = 10;
        record.UnMetered.edit(0).Use = 50;
        record.Metered.edit(0).Use = 1.2;
        // Results are worked out for each record once its inputs are set, because the report
        // prints the results as well as the inputs.
        CalcResults(record, TheZone().Constants);
    }
}

void showReport(int recordCount)
{
    // Finish is inclusive, so recordCount - 1 reports every record.
    frmReport()->Start = 0;
    frmReport()->Finish = recordCount - 1;
    ShowForm(frmReport());
}

void clickPrint(QWidget* window)
{
    // Clicks the Print button found by its object name, the same path a user's click takes.
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("PrintBtn")), Qt::LeftButton);
}

} // namespace

class TestPrinting : public QObject
{
    Q_OBJECT

private:
    // This run's own folder holds the CUPS server's files and every PDF a test writes.
    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/korvane-print-XXXXXX")};
    QString serverScript = QStringLiteral(KORVANE_SOURCE_DIR "/tests/ui/cups-private-server.sh");
    QString serverProblem; // why no private CUPS server runs; empty when one does
    // Set by addQueue so that cleanup knows to remove the queue.
    bool queueAdded = false;

    QString cupsFolder() const { return folder.filePath(QStringLiteral("cups")); }
    // The folder the queue writes its PDF files to: pdf- followed by the queue name, inside the
    // server folder.
    QString queueFolder() const { return cupsFolder() + QStringLiteral("/pdf-") + QueueName; }

    // Calls the server script with the command, the server folder and, when one is given, the
    // queue name.
    ProcessResult server(const QString& command, const QString& queue = {})
    {
        QStringList arguments{command, cupsFolder()};
        if (!queue.isEmpty())
            arguments << queue;
        return run(serverScript, arguments);
    }

    bool addQueue()
    {
        // On failure the script's stderr is kept in serverProblem, so the cause can be read.
        const ProcessResult added = server(QStringLiteral("add-pdf-queue"), QueueName);
        queueAdded = added.exitCode == 0;
        if (!queueAdded)
            serverProblem = QStringLiteral("cannot add a CUPS-PDF queue: ") + added.errors;
        return queueAdded;
    }

    QStringList printedFiles() const
    {
        // Sorted newest first by modification time, so a new job's file comes first among the new
        // names.
        return QDir(queueFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
    }

    // The document of the newest job, as the program handed it to CUPS (the server keeps it).
    QString newestSpooledDocument() const
    {
        // Spooled document files match d*-001. In reverse name order, the first one is taken as
        // the newest job.
        const QStringList documents =
            QDir(cupsFolder() + QStringLiteral("/spool"))
                .entryList({QStringLiteral("d*-001")}, QDir::Files, QDir::Name | QDir::Reversed);
        return documents.isEmpty()
                   ? QString()
                   : cupsFolder() + QStringLiteral("/spool/") + documents.constFirst();
    }

    // The one PDF file the queue writes for the next job, once CUPS has finished it; empty when
    // none comes.
    QString waitForPrintedFile(const QStringList& before)
    {
        QString file;
        // Done once a name missing from before exists and pdfinfo can parse it. A file CUPS is
        // still writing fails to parse and is tried again on the next poll.
        const auto finished = [&] {
            for (const QString& name : printedFiles())
                if (!before.contains(name)) {
                    file = QDir(queueFolder()).filePath(name);
                    return !pdfInfo(file).isEmpty();
                }
            return false;
        };
        // Gives up after 90 seconds and returns an empty string, which the callers turn into a
        // failure message.
        return QTest::qWaitFor(finished, 90000) ? file : QString();
    }

    static void requireTool(const char* tool)
    {
        // Skips the test when the tool is not on PATH and names the package that provides it.
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (package poppler-utils)")
                                 .arg(QString::fromLatin1(tool))));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        // CUPS's filters run as another user and must reach the spool inside.
        QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) | QFile::ExeGroup |
                                                 QFile::ExeOther | QFile::ReadGroup |
                                                 QFile::ReadOther);
        // Before anything asks CUPS for printers: the library reads this once per process.
        qputenv("CUPS_SERVER", QFile::encodeName(cupsFolder() + QStringLiteral("/cups.sock")));
        // A failed start only records the reason. The tests that need a queue skip with it, and
        // the others still run.
        const ProcessResult started = server(QStringLiteral("start"));
        if (started.exitCode != 0)
            serverProblem = QStringLiteral("no private CUPS server: ") + started.errors;
    }

    // Stops the private server. Its files go away with the temporary folder.
    void cleanupTestCase() { server(QStringLiteral("stop")); }

    void init()
    {
        // Each test starts with no recorded prompts or answers, a reset zone, the slash as date
        // separator and new windows.
        Prompts::clear();
        ResetZoneState();
        TDateFm::OverrideDateSeparator(QStringLiteral("/"));
        CreateForms();
    }

    void cleanup()
    {
        // The windows are destroyed before the separator override is lifted and the queue is
        // removed. Removing the queue leaves the next test with no printer.
        DestroyForms();
        TDateFm::OverrideDateSeparator(QString());
        if (queueAdded) {
            server(QStringLiteral("remove-queue"), QueueName);
            queueAdded = false;
        }
    }

    void withoutPrinterTheReportBecomesAPdfFile()
    {
        requireTool("pdftotext");
        // Confirms the private server shows no printer. A leftover queue would take the job away
        // from the PDF file.
        QVERIFY(QPrinterInfo::availablePrinters().isEmpty());
        makeZone(1);
        showReport(1);
        const QString file = folder.filePath(QStringLiteral("report.pdf"));
        Prompts::setNextPrintAnswer({true, file});
        clickPrint(frmReport());

        // An empty message list means no error was shown. When one was shown, the last message is
        // printed.
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        // The dialog opened on a PDF file named after the zone.
        QCOMPARE(Prompts::shownPrintDialogs().size(), 1);
        QVERIFY(Prompts::shownPrintDialogs().constFirst().endsWith(ZoneName + ".pdf"));
        // The status bar names the written file in the platform's own path separators.
        QVERIFY2(frmMain()->statusBar()->currentMessage().contains(QDir::toNativeSeparators(file)),
                 qPrintable(frmMain()->statusBar()->currentMessage()));
        const QMap<QString, QString> info = pdfInfo(file);
        QCOMPARE(info.value(QStringLiteral("Title")), ZoneName);
        QCOMPARE(info.value(QStringLiteral("Pages")), QStringLiteral("1"));
        // The report prints on an upright page.
        QVERIFY(!isLandscape(info));

        const ProcessResult text = run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        QCOMPARE(text.exitCode, 0);
        // 12.4 is the first record's burst estimate, so the figures reached the page as well as
        // the labels.
        for (const QString& expected :
             {QStringLiteral("REPORT FOR ZONE:"), ZoneName, QStringLiteral("12.4"),
              QStringLiteral("Excess Night Flow"), QStringLiteral("NF-1")})
            QVERIFY2(text.output.contains(expected), qPrintable(expected));
    }

    // Each record on one page, and the title line at the top of every page.
    void reportPagesKeepRecordsWholeUnderTheTitle()
    {
        requireTool("pdftotext");
        // Thirty records are enough to fill five pages or more.
        constexpr int records = 30;
        makeZone(records);
        showReport(records);
        const QString file = folder.filePath(QStringLiteral("pages.pdf"));
        Prompts::setNextPrintAnswer({true, file});
        clickPrint(frmReport());

        const ProcessResult text = run(QStringLiteral("pdftotext"),
                                       {QStringLiteral("-layout"), file, QStringLiteral("-")});
        QCOMPARE(text.exitCode, 0);
        // pdftotext ends each page with a form feed, so the split leaves an empty piece at the
        // end, which is dropped.
        QStringList pages = text.output.split(u'\f');
        if (pages.last().trimmed().isEmpty())
            pages.removeLast();
        QVERIFY2(pages.size() >= 5, qPrintable(QString::number(pages.size())));
        QStringList references;
        for (int page = 0; page < pages.size(); ++page) {
            const QString where = QStringLiteral("page %1").arg(page + 1);
            QStringList lines = pages[page].split(u'\n');
            // With blank lines removed, the title must be the first line of every page.
            lines.removeAll(QString());
            QVERIFY2(lines.first().startsWith(QStringLiteral("REPORT FOR ZONE:")),
                     qPrintable(where));
            QVERIFY2(lines.first().endsWith(ZoneName), qPrintable(where));
            // Every record begun on this page ends on it.
            QString open;
            for (const QString& line : lines) {
                // A reference line opens a record and the burst line, the last line of each
                // record, closes it. A second opening before a close, or a close with nothing
                // open, means a record split across pages.
                if (line.startsWith(QStringLiteral("Reference Number:"))) {
                    QVERIFY2(open.isEmpty(), qPrintable(where));
                    // The reference is the last space-separated word of the line.
                    open = line.section(u' ', -1);
                } else if (line.startsWith(QStringLiteral("Estimated Service Pipe Bursts:"))) {
                    QVERIFY2(!open.isEmpty(), qPrintable(where + QStringLiteral(": no reference")));
                    references << open;
                    open.clear();
                }
            }
            QVERIFY2(open.isEmpty(), qPrintable(where + QStringLiteral(": ") + open));
        }
        QStringList expected;
        for (int i = 1; i <= records; ++i)
            expected << QStringLiteral("NF-%1").arg(i);
        // All references appear in order, so no record was lost, repeated or moved across a page
        // break.
        QCOMPARE(references, expected);
    }

    void withoutPrinterTheReportKeepsTheUsersEdits()
    {
        requireTool("pdftotext");
        makeZone(1);
        showReport(1);
        auto* edit = frmReport()->findChild<QTextEdit*>(QStringLiteral("ReportRichEdit"));
        edit->moveCursor(QTextCursor::End);
        // Text typed into the report's editor must reach the PDF, so the printout comes from the
        // edited document.
        edit->insertPlainText(QStringLiteral("Checked on site by J. Smith"));
        const QString file = folder.filePath(QStringLiteral("edited.pdf"));
        Prompts::setNextPrintAnswer({true, file});
        clickPrint(frmReport());
        const ProcessResult text = run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        QVERIFY(text.output.contains(QStringLiteral("Checked on site by J. Smith")));
    }

    void withoutPrinterTheChartBecomesALandscapePdfPage()
    {
        requireTool("pdfinfo");
        makeZone(12);
        ShowForm(frmGraph());
        const QString file = folder.filePath(QStringLiteral("chart.pdf"));
        Prompts::setNextPrintAnswer({true, file});
        clickPrint(frmGraph());
        const QMap<QString, QString> info = pdfInfo(file);
        QCOMPARE(info.value(QStringLiteral("Title")), ZoneName);
        QCOMPARE(info.value(QStringLiteral("Pages")), QStringLiteral("1"));
        // The chart is laid out on a landscape page, unlike the report.
        QVERIFY(isLandscape(info));
    }

    void cancellingThePrintDialogWritesNothing()
    {
        makeZone(1);
        showReport(1);
        const QString file = folder.filePath(QStringLiteral("declined.pdf"));
        // A false answer stands for the user cancelling the dialog.
        Prompts::setNextPrintAnswer({false, file});
        clickPrint(frmReport());
        QCOMPARE(Prompts::shownPrintDialogs().size(), 1);
        QVERIFY(Prompts::shownMessages().isEmpty());
        // Nothing is written to the file the dialog held.
        QVERIFY(!QFile::exists(file));
    }

    // Ctrl+P in each printing window opens the same dialog as its Print button.
    void ctrlPOpensThePrintDialog_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("report") << "report";
        QTest::newRow("chart") << "chart";
    }
    void ctrlPOpensThePrintDialog()
    {
        QFETCH(QString, window);
        makeZone(3);
        // The chart window is the default, and the report row swaps in the report window.
        QWidget* shown = frmGraph();
        if (window == QLatin1String("report")) {
            showReport(3);
            shown = frmReport();
        } else {
            ShowForm(frmGraph());
        }
        // The key goes to the active window, so the test waits for the window to become active
        // first.
        QVERIFY(waitActive(shown));
        QTest::keySequence(shown, QKeySequence::Print);
        QCOMPARE(Prompts::shownPrintDialogs().size(), 1);
    }

    // The dialog's page range reaches the printout: pages 2 to 3 of a longer report.
    void aPageRangePrintsThosePagesOnly()
    {
        requireTool("pdftotext");
        constexpr int records = 9;
        makeZone(records);
        showReport(records);
        const QString file = folder.filePath(QStringLiteral("range.pdf"));
        // Pages count from 1, so pages 2 to 3 are two pages out of the longer report.
        PrintAnswer answer{true, file};
        answer.fromPage = 2;
        answer.toPage = 3;
        Prompts::setNextPrintAnswer(answer);
        clickPrint(frmReport());
        QCOMPARE(pdfInfo(file).value(QStringLiteral("Pages")), QStringLiteral("2"));
        const ProcessResult text = run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        // The first record is on page 1, so its reference followed by a line end must be absent.
        // The line end keeps NF-1 from matching a longer reference.
        QVERIFY(!text.output.contains(QStringLiteral("NF-1\n")));
        // Later pages still begin with the title line.
        QVERIFY(text.output.contains(QStringLiteral("REPORT FOR ZONE:")));
    }

    void anUnwritablePdfFileIsReported()
    {
        makeZone(1);
        showReport(1);
        // The folder does not exist, so the file cannot be created.
        const QString file = folder.filePath(QStringLiteral("no-such-folder/report.pdf"));
        Prompts::setNextPrintAnswer({true, file});
        clickPrint(frmReport());
        // Exactly one message is shown, and it names the file.
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY2(Prompts::lastMessage().startsWith(QStringLiteral("Cannot create file")),
                 qPrintable(Prompts::lastMessage()));
        QVERIFY(Prompts::lastMessage().contains(QStringLiteral("report.pdf")));
    }

    void printsReportAndChartOnTheDefaultQueue()
    {
        if (!serverProblem.isEmpty())
            QSKIP(qPrintable(serverProblem));
        requireTool("pdfinfo");
        // The added queue becomes the default printer, and the print dialog opens on it.
        QVERIFY(addQueue());
        QCOMPARE(QPrinterInfo::defaultPrinter().printerName(), QueueName);

        // A report of several pages: every page Qt lays out on the queue's paper reaches it.
        constexpr int records = 9;
        makeZone(records);
        showReport(records);
        const QString expectedLayout = folder.filePath(QStringLiteral("expected.pdf"));
        {
            // A reference PDF, laid out through PrintPages on the queue's own page layout, gives
            // the page count the queue should receive. The block ends both printers before pdfinfo
            // reads the file.
            const QPrinter queue(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
            QPrinter reference(QPrinter::HighResolution);
            reference.setOutputFormat(QPrinter::PdfFormat);
            reference.setOutputFileName(expectedLayout);
            reference.setPageLayout(queue.pageLayout());
            frmReport()->PrintPages(reference);
        }
        const QString expectedPages = pdfInfo(expectedLayout).value(QStringLiteral("Pages"));
        // More than one page, so page breaks are covered.
        QVERIFY(expectedPages.toInt() > 1);

        QStringList before = printedFiles();
        // A default-built answer lets the dialog go on with its own choice, which the next check
        // shows is the queue.
        Prompts::setNextPrintAnswer({});
        clickPrint(frmReport());
        QCOMPARE(Prompts::shownPrintDialogs(), QStringList{QueueName});
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        const QString reportFile = waitForPrintedFile(before);
        QVERIFY2(!reportFile.isEmpty(), "the queue wrote no PDF file for the report");
        const QMap<QString, QString> report = pdfInfo(reportFile);
        // CUPS-PDF sets the job's title in parentheses, as PostScript writes strings.
        QCOMPARE(report.value(QStringLiteral("Title")), u'(' + ZoneName + u')');
        QCOMPARE(report.value(QStringLiteral("Pages")), expectedPages);
        // CUPS may turn the queue's output, so orientation is read from the spooled document the
        // program sent.
        QVERIFY(!isLandscape(pdfInfo(newestSpooledDocument())));

        ShowForm(frmGraph());
        before = printedFiles();
        Prompts::setNextPrintAnswer({});
        clickPrint(frmGraph());
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        const QString chartFile = waitForPrintedFile(before);
        QVERIFY2(!chartFile.isEmpty(), "the queue wrote no PDF file for the chart");
        const QMap<QString, QString> chart = pdfInfo(chartFile);
        QCOMPARE(chart.value(QStringLiteral("Title")), u'(' + ZoneName + u')');
        QCOMPARE(chart.value(QStringLiteral("Pages")), QStringLiteral("1"));
        // Sent as a landscape page; CUPS turns it to fit the paper.
        QVERIFY(isLandscape(pdfInfo(newestSpooledDocument())));

        // The landscape page was for that job only.
        before = printedFiles();
        Prompts::setNextPrintAnswer({});
        clickPrint(frmReport());
        QVERIFY2(!waitForPrintedFile(before).isEmpty(), "the queue wrote no PDF file");
        const QMap<QString, QString> secondReport = pdfInfo(newestSpooledDocument());
        QCOMPARE(secondReport.value(QStringLiteral("Pages")), expectedPages);
        // A report printed after the chart is upright again and keeps the same page count.
        QVERIFY(!isLandscape(secondReport));
    }

    void aRefusingPrinterShowsTheSystemsMessage()
    {
        if (!serverProblem.isEmpty())
            QSKIP(qPrintable(serverProblem));
        QVERIFY(addQueue());
        // The script makes the queue refuse jobs, so printing fails inside CUPS.
        QCOMPARE(server(QStringLiteral("reject"), QueueName).exitCode, 0);
        makeZone(1);
        showReport(1);
        const QStringList before = printedFiles();
        Prompts::setNextPrintAnswer({});
        clickPrint(frmReport());
        QCOMPARE(Prompts::shownMessages().size(), 1);
        // The message shown carries the system's own reason.
        QVERIFY2(Prompts::lastMessage().contains(QStringLiteral("not accepting jobs")),
                 qPrintable(Prompts::lastMessage()));
        // No new file appears in the queue folder.
        QCOMPARE(printedFiles(), before);
    }
};

KORVANE_GUI_TEST_MAIN(TestPrinting)
#include "tst_printing.moc"

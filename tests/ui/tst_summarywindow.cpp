/*
 * Drives the summary window through the main form. init starts the main window, loads a 200-night
 * zone with one planted step and opens the window through its action. cleanup destroys the forms
 * so each test starts fresh. File and print dialogs are answered ahead of time through Prompts,
 * and the PDFs written are read back with pdftotext to check the period in the heading.
 */
#include "tests/support/mainwindowtest.h"

#include "tests/support/zoneseries.h"
#include "ui/fmDate.h"
#include "ui/fmSummary.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTemporaryDir>

// Tools > Summary report: the period chosen in the program, the whole record by default, and
// the summary of that period printed or saved as PDF.

namespace {

// Looked up by object name among the main form's children on every call, since the forms are
// recreated for each test.
TfrmSummary* window()
{
    return frmMain()->findChild<TfrmSummary*>(QStringLiteral("frmSummary"));
}

QDateEdit* dateBox(const char* name)
{
    return window()->findChild<QDateEdit*>(QLatin1String(name));
}

void click(const char* name)
{
    QTest::mouseClick(window()->findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
}

// If pdftotext fails, the output is empty, and the text checks that follow then fail.
QString pdfText(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestSummaryWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed (package poppler-utils)");
    }

    void init()
    {
        QVERIFY(startMainWindow());
        // A slash separator lets the boxes' texts be compared with fixed strings; cleanup resets
        // it.
        TDateFm::OverrideDateSeparator(QStringLiteral("/"));
        SeriesShape shape;
        shape.Nights = 200; // 2 Jan 2023 to 20 Jul 2023
        Zone zone = ZoneOfSeries(GenerateSeries(shape, {{60, 5, 0}}, 5));
        zone.Constants.ZoneName = QStringLiteral("Millbrook");
        ReplaceZone(std::move(zone));
        run("actSummary");
        QVERIFY(window());
        // Waits until the window is shown, so clicks and focus reach it.
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    void cleanup()
    {
        DestroyForms();
        TDateFm::OverrideDateSeparator(QString());
    }

    void thePeriodIsTheWholeRecordByDefault()
    {
        QCOMPARE(window()->From(), QDate(2023, 1, 2));
        QCOMPARE(window()->To(), QDate(2023, 7, 20));
        QCOMPARE(dateBox("FromEdit")->text(), QStringLiteral("02/01/2023"));
        QVERIFY(!dateBox("FromEdit")->accessibleName().isEmpty());
        // A changed start is put back by the whole-record button.
        dateBox("FromEdit")->setDate(QDate(2023, 3, 1));
        click("WholeRecordBtn");
        QCOMPARE(window()->From(), QDate(2023, 1, 2));

        // Another zone, another record.
        SeriesShape shape;
        shape.Nights = 30;
        shape.FirstNight = QDate(2024, 2, 1);
        // Replacing the zone while the window is open resets both bounds to the new record's first
        // and thirtieth nights.
        ReplaceZone(ZoneOfSeries(GenerateSeries(shape, {}, 3)));
        QCOMPARE(window()->From(), QDate(2024, 2, 1));
        QCOMPARE(window()->To(), QDate(2024, 3, 1));
    }

    // The chosen period is the summary's, saved as PDF and through the print dialog.
    void theSummaryCoversTheChosenPeriod()
    {
        dateBox("FromEdit")->setFocus();
        dateBox("FromEdit")->setDate(QDate(2023, 3, 1));
        dateBox("ToEdit")->setDate(QDate(2023, 5, 31));
        const QString pdf = m_dir.filePath(QStringLiteral("spring.pdf"));
        // Answers the next save dialog with this path. No message shown means the save went
        // through without an error.
        Prompts::setNextFileName(pdf);
        click("PdfBtn");
        QCOMPARE(Prompts::shownMessages(), QStringList());
        QVERIFY(pdfText(pdf).contains(QStringLiteral("1 Mar 2023 to 31 May 2023")));

        const QString printed = m_dir.filePath(QStringLiteral("printed.pdf"));
        PrintAnswer answer;
        answer.pdfFile = printed;
        // A print answer with a PDF file makes printing write a file that can be read back.
        Prompts::setNextPrintAnswer(answer);
        // The end is moved before printing, so the printout must follow the window's current
        // period, not the one saved above.
        dateBox("ToEdit")->setDate(QDate(2023, 4, 30));
        click("PrintBtn");
        QCOMPARE(Prompts::shownMessages(), QStringList());
        QVERIFY(pdfText(printed).contains(QStringLiteral("1 Mar 2023 to 30 Apr 2023")));
    }

    void aPeriodThatEndsBeforeItStartsIsRefused()
    {
        dateBox("FromEdit")->setDate(QDate(2023, 6, 1));
        // An end before the start.
        dateBox("ToEdit")->setDate(QDate(2023, 5, 1));
        const QString pdf = m_dir.filePath(QStringLiteral("never.pdf"));
        Prompts::setNextFileName(pdf);
        click("PdfBtn");
        // Exactly one message, naming the start in the slash form set in init, and no file may be
        // written.
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY2(Prompts::lastMessage().contains(QStringLiteral("01/06/2023")),
                 qPrintable(Prompts::lastMessage()));
        QVERIFY(!QFile::exists(pdf));
    }
};

KORVANE_GUI_TEST_MAIN(TestSummaryWindow)
#include "tst_summarywindow.moc"

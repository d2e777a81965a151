/*
 * Tests the help window and the guide's HTML pages, which are Qt resources under :/help. The tests
 * open the guide through the main window's help action or ShowHelpContext. They then read pages
 * either through the viewer's text browser or as raw resource text. They check that the viewer is
 * one non-modal window, that every link and anchor in the guide resolves, and that chosen passages
 * and figures match what the program says and computes.
 */
#include "tests/support/guitest.h"

#include "analysis/uSensitivity.h"
#include "model/uGlobals.h"
#include "ui/fmHelp.h"
#include "ui/fmMain.h"

#include <QAction>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTextBrowser>

class TestHelp : public QObject
{
    Q_OBJECT

    static TfrmHelp* viewer() { return frmMain()->findChild<TfrmHelp*>("frmHelp"); }
    static QTextBrowser* browser() { return viewer()->findChild<QTextBrowser*>("HelpBrowser"); }
    // Reads a page raw as UTF-8, so searches see tags and entities as written. A page that cannot
    // be opened gives an empty string, and any contains check on it fails.
    static QString page(const QString& name)
    {
        QFile file(QStringLiteral(":/help/") + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void init()
    {
        Prompts::clear();
        ResetZoneState();
        CreateForms();
        frmMain()->show();
    }
    void cleanup() { DestroyForms(); }

    void helpContentsOpensTheGuideAtItsContentsPage()
    {
        auto* action = frmMain()->findChild<QAction*>("actHelpContents");
        QVERIFY(action);
        action->trigger();
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        QVERIFY(viewer());
        QVERIFY(viewer()->isVisible());
        QCOMPARE(browser()->source(), QUrl(QStringLiteral("qrc:/help/index.html")));
        QVERIFY(browser()->toPlainText().contains(QStringLiteral("Korvane User Guide")));
        QVERIFY(!viewer()->isModal());

        // Following a link and asking for the contents again: one window, back at the start.
        browser()->setSource(QUrl(QStringLiteral("qrc:/help/example.html")));
        QVERIFY(browser()->toPlainText().contains(QStringLiteral("12.3913")));
        // Asking for context 1 while another page shows must reuse the one viewer and go back to
        // index.html.
        ShowHelpContext(frmMain(), 1);
        QCOMPARE(frmMain()->findChildren<TfrmHelp*>().size(), 1);
        QCOMPARE(browser()->source(), QUrl(QStringLiteral("qrc:/help/index.html")));
    }

    void everyLinkOfTheGuideLeadsToAPage()
    {
        ShowHelpContext(frmMain(), 1); // loads the guide's resources
        // Group 1 is the target up to any # and group 2 is the anchor. For example,
        // href="results.html#x" checks results.html for name="x". A bare href="#x" leaves group 1
        // empty, so the current page is checked.
        const QRegularExpression link(QStringLiteral("href=\"([^\"#]*)(?:#([^\"]*))?\""));
        int pages = 0;
        QDirIterator files(QStringLiteral(":/help"));
        while (files.hasNext()) {
            const QString name = QFileInfo(files.next()).fileName();
            if (!name.endsWith(QStringLiteral(".html")))
                continue;
            ++pages;
            const QString text = page(name);
            for (auto match = link.globalMatch(text); match.hasNext();) {
                const auto found = match.next();
                const QString target = found.captured(1).isEmpty() ? name : found.captured(1);
                const QString where = name + QStringLiteral(" -> ") + found.captured(0);
                QVERIFY2(QFile::exists(QStringLiteral(":/help/") + target), qPrintable(where));
                if (!found.captured(2).isEmpty())
                    QVERIFY2(
                        page(target).contains(QStringLiteral("name=\"%1\"").arg(found.captured(2))),
                        qPrintable(where));
            }
        }
        // At least nine pages must be found, so an empty resource directory cannot pass just by
        // having no links to check.
        QVERIFY(pages >= 9);
    }

    // What the guide says of the result windows, and what it once said wrongly.
    void theGuideSaysWhatTheProgramDoes_data()
    {
        // Rows with present false hold wording that must not appear. A \n must match a line break
        // in the raw page source exactly.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("present");
        QTest::newRow("zooming the chart") << "results.html"
                                           << "drag a rectangle" << true;
        QTest::newRow("undoing a zoom") << "results.html"
                                        << "<b>right mouse button</b>" << true;
        QTest::newRow("paging buttons start enabled")
            << "results.html"
            << "Both buttons are enabled when the window\nfirst opens" << true;
        QTest::newRow("not disabled from the start")
            << "results.html"
            << "are disabled at the last and the first page" << false;
        QTest::newRow("whole records per printed page")
            << "results.html"
            << "A record never splits across a page break" << true;
        QTest::newRow("the splash may hide early") << "choices.html"
                                                   << "never earlier than\ntwo seconds" << false;
        QTest::newRow("the percentiles") << "sensitivity.html"
                                         << "name=\"percentiles\"" << true;
        QTest::newRow("the batch tool's steps") << "choices.html"
                                                << "korvane-batch steps" << true;
    }
    void theGuideSaysWhatTheProgramDoes()
    {
        QFETCH(QString, page);
        QFETCH(QString, text);
        QFETCH(bool, present);
        ShowHelpContext(frmMain(), 1);
        // this-> is needed because the fetched local named page hides the static helper.
        QCOMPARE(this->page(page).contains(text), present);
    }

    void theGuideQuotesTheNoValidTrialReason()
    {
        ShowHelpContext(frmMain(), 1);
        // A default record and default zone constants give the range texts from which the reason
        // is built.
        const ZoneRec blank; // AZNP 0
        const TextVariableTable table(DefaultRangeTexts(blank, ZoneConstants{}));
        const QString reason = NoValidTrialText(table);
        QCOMPARE(reason, QStringLiteral("No valid trial: AZNP is 0"));
        // The reason must appear in bold, word for word, so rewording either the program's text or
        // the page fails this test.
        QVERIFY(page(QStringLiteral("sensitivity.html"))
                    .contains(QStringLiteral("<b>%1</b>").arg(reason)));
    }

    void theWorkedExampleShowsTheGridsFigures()
    {
        ShowHelpContext(frmMain(), 1);
        const QString example = page(QStringLiteral("example.html"));
        // Units are matched with their &sup3; entity and results with their bold tags, and a
        // failure names the missing figure.
        for (const char* figure : {"AZNP", "45 m", "20 km", "1500", "1600", "6000", "30 m&sup3;/hr",
                                   "50 l/hr", "1.2 m&sup3;/hr", "<b>5.89</b>", "<b>5.30</b>",
                                   "<b>11.19</b>", "<b>18.81</b>", "<b>12.4</b>"})
            QVERIFY2(example.contains(QString::fromUtf8(figure)), figure);
    }
};

KORVANE_GUI_TEST_MAIN(TestHelp)
#include "tst_help.moc"

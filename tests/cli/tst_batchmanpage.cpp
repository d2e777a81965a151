/*
 * Checks that the manual page keeps up with korvane-batch --help. initTestCase runs the built tool
 * with --help and reads the roff page from the source tree. Each data row then pulls one kind of
 * name out of the help text with a regular expression and pairs it with the markup the page must
 * use for that name. The test slot requires every name, in its markup, to appear in the page.
 * Names are taken from the help only, so if the help's wording changes, a row's pattern must
 * change with it; a pattern that matches nothing makes its row fail.
 */
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// The manual page of korvane-batch keeps up with its --help: every command, option, output
// column and line kind, and every exit status.
class TestBatchManPage : public QObject
{
    Q_OBJECT

    QString m_help;
    QString m_page;

    // The page's text with roff's escaped dashes made plain.
    static QString readPage()
    {
        // The page is read from the source tree, not from an installed copy.
        QFile file(QStringLiteral(KORVANE_SOURCE_DIR "/packaging/korvane-batch.1"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read the manual page");
        // roff writes a hyphen as "\-", so replacing it lets "--jobs" and similar names match
        // their plain form in the help.
        return QString::fromUtf8(file.readAll())
            .replace(QStringLiteral("\\-"), QStringLiteral("-"));
    }

    static QString help()
    {
        QProcess process;
        process.start(QStringLiteral(KORVANE_BINARY_DIR "/cli/korvane-batch"),
                      {QStringLiteral("--help")});
        // Waits up to 60 seconds; a timeout or a non-zero exit stops the whole test run through
        // qFatal.
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            qFatal("korvane-batch --help failed");
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    static QStringList matches(const QString& text, const QString& pattern, int group = 0)
    {
        QStringList found;
        // group picks the captured part, or the whole match when it is 0; duplicates are then
        // removed, so each name is checked once, in the order first seen.
        for (const auto& match : QRegularExpression(pattern).globalMatch(text))
            found << match.captured(group);
        found.removeDuplicates();
        return found;
    }

private slots:
    void initTestCase()
    {
        m_help = help();
        m_page = readPage();
    }

    void pageHasEverythingTheHelpNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("inPage"); // how the page writes each name; %1 is the name
        // Options include hyphenated ones such as --private-pipe-km, and the page may write them
        // anywhere in plain text.
        QTest::newRow("options") << matches(m_help, QStringLiteral("--[a-z]+(-[a-z]+)*")) << "%1";
        // The trailing space in the pattern keeps only command names from the usage lines, each of
        // which must start a ".B" line in the page.
        QTest::newRow("commands") << matches(m_help, QStringLiteral("korvane-batch ([a-z]+) "), 1)
                                  << ".B %1\n";
        const QString columns =
            matches(m_help, QStringLiteral("one line per record:\\s*([a-z_0-9,\\s]+)"), 1).value(0);
        QTest::newRow("columns") << matches(columns, QStringLiteral("[a-z_0-9]+")) << ".B %1\n";
        const QString periodColumns =
            matches(m_help, QStringLiteral("month of each file:\\s*([a-z_0-9,\\s]+)"), 1).value(0);
        QTest::newRow("leakage columns")
            << matches(periodColumns, QStringLiteral("[a-z_0-9]+")) << ".B %1\n";
        const QString dayColumns =
            matches(m_help, QStringLiteral("one line per day[^:]*:\\s*([a-z_0-9,\\s]+)"), 1)
                .value(0);
        QTest::newRow("leakage day columns")
            << matches(dayColumns, QStringLiteral("[a-z_0-9]+")) << ".B %1\n";
        const QString stepColumns =
            matches(m_help, QStringLiteral("one line per step[^:]*:\\s*([a-z_,]+)"), 1).value(0);
        QTest::newRow("step columns")
            << matches(stepColumns, QStringLiteral("[a-z_]+")) << ".B %1\n";
        const QString burstColumns =
            matches(m_help, QStringLiteral("one line per burst[^:]*:\\s*([a-z_0-9,]+)"), 1)
                .value(0);
        QTest::newRow("burst columns")
            << matches(burstColumns, QStringLiteral("[a-z_0-9]+")) << ".B %1\n";
        const QString alarmColumns =
            matches(m_help, QStringLiteral("per alarm[^:]*:\\s*([a-z_0-9,]+)"), 1).value(0);
        QTest::newRow("alarm columns")
            << matches(alarmColumns, QStringLiteral("[a-z_0-9]+")) << ".B %1\n";
        const QString nightColumns =
            matches(m_help, QStringLiteral("line per night[^:]*:\\s*([a-z_,]+)"), 1).value(0);
        QTest::newRow("night columns")
            << matches(nightColumns, QStringLiteral("[a-z_]+")) << ".B %1\n";
        // The sensitivity lines, named by their first field: "range,ROW,...", "mean,TEXT",
        // "p10,TEXT", "p2.5,TEXT".
        QTest::newRow("line kinds")
            << matches(m_help, QStringLiteral("\\b([a-z_][a-z_0-9.]*),[A-Z]"), 1) << ".BI %1,";
        // Only the text after "Exit status:" is searched, and single digits standing alone are
        // taken as the statuses.
        const QString exitStatus = m_help.section(QStringLiteral("Exit status:"), 1);
        QTest::newRow("exit statuses")
            << matches(exitStatus, QStringLiteral("\\b\\d\\b")) << ".B %1\n";
    }
    void pageHasEverythingTheHelpNames()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, inPage);
        // An empty list would pass the loop without checking anything, so it fails here instead.
        QVERIFY(!names.isEmpty());
        for (const QString& name : names)
            QVERIFY2(m_page.contains(inPage.arg(name)), qPrintable(inPage.arg(name)));
    }
};

QTEST_GUILESS_MAIN(TestBatchManPage)
#include "tst_batchmanpage.moc"

/*
 * Runs korvane-batch steps as a child process on zones built by SteppedZone and saved in a
 * temporary folder. Each result is compared with DetectSteps run in-process on the same file as
 * read back. expectedLines repeats the tool's path: load the zone, calculate each record's
 * results, build the trend series and detect the steps. It then writes the columns file, date,
 * before, after, change and bursts, so either side's format must change with the other. The slots
 * cover output order across files, dates under another regional separator, an empty burst field,
 * an unreadable file among good ones, and options that steps does not take.
 */
#include "analysis/uStepDetection.h"
#include "tests/cli/batchprocess.h"
#include "tests/support/steppedzone.h"
#include "zonefile/uZoneFile.h"

#include <QTemporaryDir>
#include <QtTest>

// korvane-batch steps, run as a process.
class TestBatchSteps : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder;

    // Runs the tool with the regional settings of `locale`, which give its date separator.
    static BatchOutcome batch(const QStringList& arguments, const QString& locale = "en_GB.UTF-8")
    {
        return RunBatch(arguments, locale);
    }

    QString saved(const QString& name, const Zone& zone)
    {
        const QString fileName = folder.filePath(name);
        // The zone is written to disk so that the tool and expectedLines both read the same bytes.
        SaveZone(zone, fileName);
        return fileName;
    }

    // The lines the tool must write for `fileName`: the steps of the zone as read back.
    static QStringList expectedLines(const QString& fileName)
    {
        // The zone is loaded back from the file, not taken from memory, so any change made by
        // saving and reading is on both sides.
        Zone zone = LoadZone(fileName);
        for (const auto& record : zone.Records)
            CalcResults(*record, zone.Constants);
        const TrendSeries series = BuildTrendSeries(zone);
        QStringList lines;
        for (const Step& step : DetectSteps(series, zone.Constants)) {
            // The date is the record's MeasureDate text as stored, with no reformatting, taken
            // through the series point at the step's index.
            const QString date = zone.Records[series.Points[step.Index].Record]->MeasureDate;
            const QString bursts =
                std::isfinite(step.Bursts) ? ShortestText(step.Bursts) : QString();
            lines << QStringList{fileName,
                                 date,
                                 ShortestText(step.Before),
                                 ShortestText(step.After),
                                 ShortestText(step.Change),
                                 bursts}
                         .join(u',');
        }
        return lines;
    }

private slots:
    void initTestCase() { QVERIFY(folder.isValid()); }

    void stepsOfEachFileInFileAndDateOrder()
    {
        const QString first =
            saved("first.zmd", SteppedZone(500, {{120, 3.0}, {300, -2.0}}, 0.4, 1));
        const QString second = saved("second.zmd", SteppedZone(300, {{200, 4.5}}, 0.4, 2));
        // Seed 3's noise holds a small step of its own (a low week, then two high ones).
        const QString flat = saved("flat.zmd", SteppedZone(300, {}, 0.4, 7));

        // Output follows the order of the arguments, not of the names: second, then first; the
        // flat file adds no line.
        const BatchOutcome outcome = batch({"steps", second, flat, first});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.lines.value(0), QStringLiteral("file,date,before,after,change,bursts"));
        const QStringList expected =
            QStringList{QStringLiteral("file,date,before,after,change,bursts")} +
            expectedLines(second) + expectedLines(first);
        QCOMPARE(outcome.lines, expected);
        // One header line, one step from the second file and two from the first.
        QCOMPARE(outcome.lines.size(), 4);
        QVERIFY(outcome.lines[1].startsWith(second + "," + DayText(200) + ","));
        QVERIFY(outcome.lines[2].startsWith(first + "," + DayText(120) + ","));
        QVERIFY(outcome.lines[3].startsWith(first + "," + DayText(300) + ","));
    }

    // Whatever the regional separator: a zone written under other settings reads the same.
    void datesAreReadWhateverTheSeparatorAndWrittenAsInTheFile()
    {
        Zone zone = SteppedZone(200, {{90, 3.0}}, 0.3, 4);
        for (auto& record : zone.Records)
            record->MeasureDate.replace(u'/', u'.');
        const QString dotted = saved("dotted.zmd", zone);

        const BatchOutcome german = batch({"steps", dotted}, "de_DE.UTF-8");
        QCOMPARE(german.exitCode, 0);
        QCOMPARE(german.lines.size(), 2);
        // Under de_DE the date is written as stored in the file, with dots.
        QCOMPARE(german.lines[1].section(u',', 1, 1), DayText(90).replace(u'/', u'.'));
        // The default en_GB run gives exactly the same lines, so the regional separator changes
        // neither reading nor writing.
        QCOMPARE(batch({"steps", dotted}).lines, german.lines);
    }

    void aBurstCountWithoutARealValueIsAnEmptyField()
    {
        Zone zone = SteppedZone(200, {{100, 3.0}}, 0.3, 5);
        // With a zero unit, the step's burst count has no real value.
        zone.Constants.UnitESPB = 0;
        const QString file = saved("nounit.zmd", zone);
        const BatchOutcome outcome = batch({"steps", file});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.lines.size(), 2);
        QVERIFY2(outcome.lines[1].endsWith(u','), qPrintable(outcome.lines[1]));
        // Five commas make six fields, the last of which is the empty bursts field.
        QCOMPARE(outcome.lines[1].count(u','), 5);
    }

    void anUnreadableFileIsReportedAndTheOthersGoOn()
    {
        const QString good = saved("good.zmd", SteppedZone(200, {{100, 3.0}}, 0.3, 6));
        const QString missing = folder.filePath(QStringLiteral("missing.zmd"));
        const BatchOutcome outcome = batch({"steps", missing, good});
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY2(outcome.error.startsWith(missing + QStringLiteral(": ")),
                 qPrintable(outcome.error));
        // The missing file gives exactly one error line, while the good file still gives its step
        // line.
        QCOMPARE(outcome.error.count(u'\n'), 1);
        QCOMPARE(outcome.lines.size(), 2);
        QVERIFY(outcome.lines[1].startsWith(good + u','));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Each row is refused with exit 2: no file, or --jobs or --record, which steps does not
        // take.
        QTest::newRow("no file") << QStringList{"steps"};
        QTest::newRow("jobs") << QStringList{"steps", "--jobs", "2", "a.zmd"};
        QTest::newRow("record") << QStringList{"steps", "--record", "2", "a.zmd"};
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        const BatchOutcome outcome = batch(arguments);
        QCOMPARE(outcome.exitCode, 2);
        QVERIFY(outcome.lines.isEmpty());
        QVERIFY(outcome.error.contains(QStringLiteral("korvane-batch steps FILE.zmd...")));
    }
};

QTEST_GUILESS_MAIN(TestBatchSteps)
#include "tst_batchsteps.moc"

/*
 * Checks that reading one wide CSV export in 2 to 13 stretches with StreamWideFile gives exactly
 * what reading it in a single stretch gives. This holds for the night lines and warnings, or for
 * the failure message. sixDays builds the export and applies one data row's change to its lines.
 * outcome plans and reads it, reducing either result or failure to a string list that can be
 * compared. For inputs that read without error, CollectLoggerReadings must also agree on the first
 * six lines.
 */
#include "logger/uLoggerImportParts.h"
#include "tests/logger/loggertest.h"

#include <QtTest>

using namespace loggertest;

namespace {

// Six days of 5-minute readings with a comment column, and `change` applied to the lines.
QByteArray sixDays(const std::function<void(QList<QByteArray>&)>& change)
{
    // The Note column stays empty, so every data row holds ",,". The changes below use that as the
    // place to insert text.
    QList<QByteArray> lines = {"Timestamp,Inlet (l/s),Note,Pressure (m)"};
    const QDateTime first(QDate(2024, 3, 1), QTime(0, 0));
    // There are 288 five-minute readings a day, so 1728 rows in all. Row i becomes lines[i + 1]
    // because the header is lines[0].
    for (int i = 0; i < 6 * 288; ++i) {
        const int minute = (i % 288) * 5;
        // Flow is lowest at minute 200 (03:20). There 3 + 0 + 0.001 × (i % 7) gives 3.000 to
        // 3.006, while minute 0 gives 5.000 and up. The i % 7 term keeps neighbouring readings
        // from being equal.
        const double flow = 3 + std::abs(minute - 200) / 100.0 + 0.001 * (i % 7);
        lines << first.addSecs(qint64(i) * 300).toString("yyyy-MM-dd HH:mm").toUtf8() + "," +
                     QByteArray::number(flow, 'f', 3) + ",," +
                     QByteArray::number(45 + (i % 5) * 0.1, 'f', 1);
    }
    // The change sees the header as lines[0], so its indices count the header too.
    change(lines);
    return lines.join('\n') + '\n';
}

// Every way of reading the export: what each gives, or the message it fails with.
QStringList outcome(const std::function<LoggerImport(LoggerImportRequest&, ImportPlan&)>& read,
                    const QByteArray& content)
{
    LoggerImportRequest request;
    request.sources.push_back(LoggerSource::bytes(QStringLiteral("export.csv"), content));
    request.channels = {inlet("Inlet"), pressure("Pressure")};
    try {
        // Each call builds its own plan, because the reader takes it by non-const reference. No
        // two readings share one.
        ImportPlan plan = PlanLoggerImport(request);
        const LoggerImport import = read(request, plan);
        // Warnings follow the night lines, so a stretch count that changes either one fails the
        // comparison.
        return nightTexts(import) + import.warnings;
    } catch (const KorvaneError& error) {
        return {error.message()};
    } catch (const TimesOutOfOrder&) {
        // Any TimesOutOfOrder is reduced to this fixed text, whatever it carries.
        return {QStringLiteral("out of order")};
    }
}

} // namespace

// A single wide file read in stretches at once gives what reading it from start to end gives,
// wherever the stretches meet.
class TestLoggerStretches : public QObject
{
    Q_OBJECT

private slots:
    void stretchesGiveWhatOneReadingGives_data()
    {
        using Change = std::function<void(QList<QByteArray>&)>;
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("sorted");
        QTest::newRow("plain") << Change([](QList<QByteArray>&) {}) << false;
        // Starting at 50 and stepping by 97 over the growing list, each step inserts a copy of the
        // row just before. So 50 copies 49, then 147 copies 146, and so on.
        QTest::newRow("repeated rows") << Change([](QList<QByteArray>& lines) {
            for (int line = 50; line < lines.size(); line += 97)
                lines.insert(line, lines[line - 1]);
        }) << false;
        // Working downward and inserting at `line` never moves the lines below it. So each copy
        // lands right beside its original.
        QTest::newRow("every row twice in the second half") << Change([](QList<QByteArray>& lines) {
            for (qsizetype line = lines.size() - 1; line > lines.size() / 2; --line)
                lines.insert(line, lines[line]);
        }) << false;
        // Replacing the empty Note with a quoted field holding a comma and a newline makes these
        // records span two physical lines. A stretch may begin inside the quotes.
        QTest::newRow("a quoted line break in every tenth row")
            << Change([](QList<QByteArray>& lines) {
                   for (int line = 1; line < lines.size(); line += 10)
                       lines[line].replace(",,", ",\"checked,\nby hand\",");
               })
            << false;
        // The new row repeats row 899's time, but with Note "x" and the pressure's last digit made
        // 9. For example, 45.2 becomes 45.9.
        QTest::newRow("the same time with another value") << Change([](QList<QByteArray>& lines) {
            lines.insert(900, lines[899]);
            lines[900].replace(",,", ",x,");
            lines[900].chop(1);
            lines[900] += '9';
        }) << false;
        // Swapping two adjacent data rows puts one time before an earlier one. The single reading
        // must then fail with TimesOutOfOrder.
        QTest::newRow("out of order")
            << Change([](QList<QByteArray>& lines) { std::swap(lines[1200], lines[1201]); })
            << true;
    }

    void stretchesGiveWhatOneReadingGives()
    {
        QFETCH(std::function<void(QList<QByteArray>&)>, change);
        QFETCH(bool, sorted);
        const QByteArray content = sixDays(change);
        const QStringList once =
            outcome([](auto& request, auto& plan) { return StreamWideFile(request, plan, {}, 1); },
                    content);
        if (sorted)
            QCOMPARE(once, QStringList{"out of order"});
        else
            QVERIFY2(once.size() >= 6 || once.size() == 1, qPrintable(once.join('\n')));
        // Every stretch count must reproduce the single reading exactly, including its failure
        // message.
        for (int stretches = 2; stretches <= 13; ++stretches) {
            QCOMPARE(
                outcome([&](auto& request,
                            auto& plan) { return StreamWideFile(request, plan, {}, stretches); },
                        content),
                once);
        }
        // Holding every reading gives the same nights.
        const QStringList held = outcome(
            [](auto& request, auto& plan) { return CollectLoggerReadings(request, plan, {}); },
            content);
        // Only when the reading succeeded, and only the first six lines are compared. Anything
        // after them is not checked.
        if (!sorted && once.size() > 1)
            QCOMPARE(held.mid(0, 6), once.mid(0, 6));
    }
};

QTEST_GUILESS_MAIN(TestLoggerStretches)
#include "tst_loggerstretches.moc"

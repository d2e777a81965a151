#include "tests/logger/loggertest.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace loggertest;

namespace {

const QDateTime firstNight(QDate(2024, 3, 1), QTime(0, 0));

// A night of an inlet in m³/h and a pressure, a reading every `seconds` from 00:00 to 06:00;
// `inletValue` gives the inlet's reading at a second of the night, or NaN to leave it out.
QByteArray nightExport(int seconds, const std::function<double(int)>& inletValue)
{
    QByteArray text = "Timestamp,Inlet (m3/h),Pressure (m)\n";
    for (int second = 0; second < 6 * 3600; second += seconds) {
        const double inlet = inletValue(second);
        if (std::isnan(inlet))
            continue;
        text += firstNight.addSecs(second).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        text += ',' + QByteArray::number(inlet, 'f', 4) + ',' +
                QByteArray::number(40 + (second % 600) / 100.0, 'f', 2) + '\n';
    }
    return text;
}

NightResult onlyNight(const QByteArray& csv)
{
    const LoggerImport import = readNights(csv, {inlet("Inlet"), pressure("Pressure")});
    if (import.nights.size() != 1)
        qFatal("%d nights instead of one", int(import.nights.size()));
    return import.nights.front();
}

std::int32_t at(int hours, int minutes)
{
    return (hours * 60 + minutes) * 60 * 1000;
}

} // namespace

// What a night keeps for its chart: at most a value a minute per channel, the window of the
// minimum, and where readings are missing or flat.
class TestNightTrace : public QObject
{
    Q_OBJECT

private slots:
    void aNightOfSecondReadingsKeepsAValueAMinute()
    {
        // Least around 03:00; the flow moves every second, so nothing reads as stuck.
        const NightResult night = onlyNight(nightExport(1, [](int second) {
            return 8 + std::abs(second - 3 * 3600) / 3600.0 + (second % 5) * 0.01;
        }));
        QVERIFY2(night.status == NightStatus::Ok, qPrintable(night.reason));
        QVERIFY(night.trace);
        const NightTrace& trace = *night.trace;
        QVERIFY(trace.flow.size() <= 360);
        QVERIFY(trace.pressure.size() <= 360);
        QVERIFY(trace.rolling.size() <= 360);
        QCOMPARE(trace.flow.size(), std::size_t(360));
        QVERIFY(trace.missing.empty());
        // 21,600 readings a channel come in at 16 bytes each: 691 kB.
        qInfo("kept for the chart: %zu bytes for a night of 1-second readings", trace.bytes());
        QVERIFY(trace.bytes() < 12 * 1024);

        QVERIFY(trace.window);
        QCOMPARE(QTime(0, 0).addMSecs(trace.window->from), night.windowStart);
        QCOMPARE(QTime(0, 0).addMSecs(trace.window->to), night.windowEnd);
        const auto least =
            std::min_element(trace.rolling.begin(), trace.rolling.end(),
                             [](const NightTrace::Point& a, const NightTrace::Point& b) {
                                 return a.value < b.value;
                             });
        QVERIFY(std::abs(double(least->value) - *night.mnf) < 1e-5 * *night.mnf);
        QCOMPARE(least->time, trace.window->to);
    }

    void anExcludedNightShowsWhereItsReadingsAreMissingOrFlat()
    {
        // Nothing from 01:00 to 02:00; stuck at 7 from 03:00 to 05:30.
        const NightResult night = onlyNight(nightExport(60, [](int second) {
            if (second >= at(1, 0) / 1000 && second < at(2, 0) / 1000)
                return std::nan("");
            if (second >= at(3, 0) / 1000 && second <= at(5, 30) / 1000)
                return 7.0;
            return 9 + (second / 60 % 3) * 0.1;
        }));
        QCOMPARE(night.status, NightStatus::Excluded);
        QVERIFY(night.trace);
        const NightTrace& trace = *night.trace;
        QCOMPARE(trace.missing.size(), std::size_t(1));
        QCOMPARE(trace.missing.front().from, at(1, 0));
        QCOMPARE(trace.missing.front().to, at(2, 0));
        QVERIFY(trace.flat);
        QCOMPARE(trace.flat->from, at(3, 0));
        QCOMPARE(trace.flat->to, at(5, 30));
        const auto inGap = [](const NightTrace::Point& point) {
            return point.time >= at(1, 0) && point.time < at(2, 0);
        };
        QVERIFY(std::none_of(trace.flow.begin(), trace.flow.end(), inGap));
    }

    void aNightWithoutReadingsAtItsEndIsMissingToTheEnd()
    {
        const NightResult night = onlyNight(nightExport(
            900, [](int second) { return second < 4 * 3600 ? 5.0 + second % 7 : NAN; }));
        QVERIFY(night.trace);
        QCOMPARE(night.trace->missing.size(), std::size_t(1));
        QCOMPARE(night.trace->missing.front().from, at(4, 0));
        QCOMPARE(night.trace->missing.front().to, at(6, 0));
    }
};

QTEST_GUILESS_MAIN(TestNightTrace)
#include "tst_nighttrace.moc"

// Writes the logger exports that bench_logger_import.sh times korvane-batch import on: a year
// of 1-minute readings of two inlets (l/s) and a pressure channel (m) at the average zone
// point, 527,040 rows from 2024-01-01 00:00, in two layouts, and a month of the same.
//   DIR/year.csv        wide: Timestamp,Inlet A (l/s),Inlet B (l/s),AZP (m); about 19 MB
//   DIR/month.csv       wide, January only
//   DIR/year-long.csv   long: Timestamp,Channel,Value,Unit, one reading per row
//   DIR/month-long.csv  long, January only
// With --seconds, it writes instead a wide file of 1-second readings of the same three channels
// from 2024-01-01 00:00:00, of about MEGABYTES (default 1000) million bytes:
//   DIR/seconds-MEGABYTES.csv  Timestamp,Inlet A (l/s),Inlet B (l/s),AZP (m)
// Usage: bench_core_loggerfiles DIR
//        bench_core_loggerfiles --seconds DIR [MEGABYTES]

#include <QDate>
#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int MinutesPerDay = 24 * 60;

struct Reading
{
    char time[32]; // "2024-01-01 00:00"
    double inletA;
    double inletB;
    double pressure;
};

// A day's demand curve, least at about 03:30, with noise from a fixed generator.
class Readings
{
public:
    Reading at(int minute)
    {
        Reading reading;
        const int day = minute / MinutesPerDay;
        const int ofDay = minute % MinutesPerDay;
        const int month = monthOf(day);
        std::snprintf(reading.time, sizeof reading.time, "2024-%02d-%02d %02d:%02d", month,
                      day - firstDayOf(month) + 1, ofDay / 60, ofDay % 60);
        const double hour = ofDay / 60.0;
        const double demand = 1 - std::cos((hour - 3.5) / 24 * 2 * M_PI); // 0 at 03:30
        reading.inletA = round3(6.5 + 9 * demand + noise(0.4));
        reading.inletB = round3(3.2 + 4 * demand + noise(0.3));
        reading.pressure = std::round((52 - 6 * demand + noise(0.2)) * 100) / 100;
        return reading;
    }

    static int days(int lastMonth) { return firstDayOf(lastMonth + 1); }

private:
    static constexpr int monthLengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

    static int firstDayOf(int month)
    {
        int day = 0;
        for (int m = 1; m < month; ++m)
            day += monthLengths[m - 1];
        return day;
    }

    static int monthOf(int day)
    {
        int month = 1;
        while (month < 12 && day >= firstDayOf(month + 1))
            ++month;
        return month;
    }

    static double round3(double value) { return std::round(value * 1000) / 1000; }

    double noise(double size)
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return size * (double(m_state >> 11) / double(1ULL << 53) - 0.5);
    }

    std::uint64_t m_state = 42;
};

bool write(const QString& name, const std::string& text)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
        return false;
    }
    return true;
}

bool writeLayouts(const QString& dir, const QString& stem, int lastMonth)
{
    const int minutes = Readings::days(lastMonth) * MinutesPerDay;
    std::string wide = "Timestamp,Inlet A (l/s),Inlet B (l/s),AZP (m)\n";
    std::string longRows[3];
    Readings readings;
    char line[128];
    for (int minute = 0; minute < minutes; ++minute) {
        const Reading r = readings.at(minute);
        std::snprintf(line, sizeof line, "%s,%.3f,%.3f,%.2f\n", r.time, r.inletA, r.inletB,
                      r.pressure);
        wide += line;
        std::snprintf(line, sizeof line, "%s,Inlet A,%.3f,l/s\n", r.time, r.inletA);
        longRows[0] += line;
        std::snprintf(line, sizeof line, "%s,Inlet B,%.3f,l/s\n", r.time, r.inletB);
        longRows[1] += line;
        std::snprintf(line, sizeof line, "%s,AZP,%.2f,m\n", r.time, r.pressure);
        longRows[2] += line;
    }
    // The long export lists one channel after the other, as many logger systems do.
    const std::string longText =
        "Timestamp,Channel,Value,Unit\n" + longRows[0] + longRows[1] + longRows[2];
    return write(dir + u'/' + stem + QStringLiteral(".csv"), wide) &&
           write(dir + u'/' + stem + QStringLiteral("-long.csv"), longText);
}

// 1-second readings, written a buffer at a time: the file is far larger than memory needs be.
bool writeSeconds(const QString& dir, qint64 megabytes)
{
    const QString name = dir + QStringLiteral("/seconds-%1.csv").arg(megabytes);
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
        return false;
    }
    const qint64 size = megabytes * 1000000;
    std::string buffer = "Timestamp,Inlet A (l/s),Inlet B (l/s),AZP (m)\n";
    qint64 written = 0;
    std::uint64_t state = 42;
    const auto noise = [&state](double size) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return size * (double(state >> 11) / double(1ULL << 53) - 0.5);
    };
    char line[128];
    for (qint64 second = 0; written + qint64(buffer.size()) < size; ++second) {
        const qint64 day = second / 86400;
        const int ofDay = int(second % 86400);
        const QDate date = QDate(2024, 1, 1).addDays(day);
        const double demand = 1 - std::cos((ofDay / 3600.0 - 3.5) / 24 * 2 * M_PI);
        std::snprintf(line, sizeof line, "%04d-%02d-%02d %02d:%02d:%02d,%.3f,%.3f,%.2f\n",
                      date.year(), date.month(), date.day(), ofDay / 3600, ofDay / 60 % 60,
                      ofDay % 60, 6.5 + 9 * demand + noise(0.4), 3.2 + 4 * demand + noise(0.3),
                      52 - 6 * demand + noise(0.2));
        buffer += line;
        if (buffer.size() >= (1 << 22)) {
            if (file.write(buffer.data(), qint64(buffer.size())) != qint64(buffer.size()))
                return false;
            written += qint64(buffer.size());
            buffer.clear();
        }
    }
    return file.write(buffer.data(), qint64(buffer.size())) == qint64(buffer.size());
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc >= 3 && std::string(argv[1]) == "--seconds") {
        const QString dir = QString::fromLocal8Bit(argv[2]);
        const qint64 megabytes = argc > 3 ? std::atoll(argv[3]) : 1000;
        return QDir().mkpath(dir) && megabytes > 0 && writeSeconds(dir, megabytes) ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s DIR\n       %s --seconds DIR [MEGABYTES]\n", argv[0],
                     argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    return writeLayouts(dir, QStringLiteral("year"), 12) &&
                   writeLayouts(dir, QStringLiteral("month"), 1)
               ? 0
               : 1;
}

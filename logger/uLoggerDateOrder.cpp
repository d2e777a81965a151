// The order of day and month in a file's dates, such as 03/04/2024, found from the dates.
//
// A date whose first number is above 12 is day first; whose second is, month first: the first
// such date settles the file. Until one comes, the times are read both ways, and the order
// under which consecutive readings are steady (the fewest steps that differ from the usual
// step) is taken. A file that reads as steadily both ways (one day's readings, a nightly
// job's import) is left open, for the zone's last record to decide (PlanLoggerImport).

#include "logger/uLoggerFields.h"
#include "logger/uLoggerLayout.h"

#include <QIODevice>

#include <unordered_map>

namespace {

// The day and month numbers of a date such as 3/04/2024 or 03.04.2024; false for any other
// form (2024-04-03 among them).
bool numericDate(QByteArrayView text, int& first, int& second)
{
    const char* p = text.data();
    const char* end = p + text.size();
    TrimLoggerField(p, end);
    if (!loggerparse::readNumber(p, end, 1, 2, first) || p == end || (*p != '/' && *p != '.'))
        return false;
    const char separator = *p++;
    return loggerparse::readNumber(p, end, 1, 2, second) && p < end && *p == separator;
}

struct OrderSteps
{
    std::unordered_map<std::int64_t, std::int64_t> counts; // steps other than 0
    std::int64_t total = 0;
    bool any = false;
    std::int64_t first = 0;
    std::int64_t last = 0;

    void add(std::int64_t time)
    {
        if (!any) {
            any = true;
            first = time;
        } else if (time != last) {
            ++counts[time - last];
            ++total;
        }
        last = time;
    }

    // The steps that differ from the most common one.
    std::int64_t unsteady() const
    {
        std::int64_t most = 0;
        for (const auto& [step, count] : counts)
            most = std::max(most, count);
        return total - most;
    }
};

bool readTime(const LoggerFields& fields, const LoggerFileLayout& layout, LoggerDateOrder order,
              std::int64_t& time)
{
    const auto field = [&](int i) {
        return i >= 0 && i < fields.count() ? fields.view(i) : QByteArrayView();
    };
    const QByteArrayView text = field(layout.timeField);
    if (layout.clockField < 0)
        return ReadLoggerTimestamp(text.data(), text.data() + text.size(), order, time);
    const QByteArrayView clock = field(layout.clockField);
    std::int64_t ofDay = 0;
    if (!ReadLoggerDate(text.data(), text.data() + text.size(), order, time) ||
        !ReadLoggerClock(clock.data(), clock.data() + clock.size(), ofDay))
        return false;
    time += ofDay;
    return true;
}

} // namespace

void FindLoggerDateOrder(const LoggerSource& source, LoggerFileLayout& layout)
{
    layout.dateOrder = LoggerDateOrder::DayFirst;
    layout.dateOrderOpen = false;
    const auto device = source.open();
    LoggerRecordReader reader(*device, source.name(), layout.separator, layout.dataOffset,
                              layout.dataLine);
    LoggerRecordReader::Record record;
    LoggerFields fields;
    OrderSteps dayFirst;
    OrderSteps monthFirst;
    while (reader.next(record)) {
        fields.split(record, layout.separator);
        const QByteArrayView date =
            layout.timeField < fields.count() ? fields.view(layout.timeField) : QByteArrayView();
        int first = 0;
        int second = 0;
        if (!numericDate(date, first, second)) {
            if (fields.blank())
                continue;
            // An ISO date: such a file reads one way only.
            if (!dayFirst.any && !monthFirst.any)
                return;
            continue;
        }
        if (first > 12 || second > 12) {
            layout.dateOrder = first > 12 ? LoggerDateOrder::DayFirst : LoggerDateOrder::MonthFirst;
            return;
        }
        std::int64_t time = 0;
        if (readTime(fields, layout, LoggerDateOrder::DayFirst, time))
            dayFirst.add(time);
        if (readTime(fields, layout, LoggerDateOrder::MonthFirst, time))
            monthFirst.add(time);
    }
    if (!dayFirst.any || dayFirst.first == monthFirst.first) {
        // No numeric date, or every date has its day and month alike.
        if (dayFirst.unsteady() == monthFirst.unsteady())
            return;
    }
    if (dayFirst.unsteady() != monthFirst.unsteady()) {
        layout.dateOrder = dayFirst.unsteady() < monthFirst.unsteady()
                               ? LoggerDateOrder::DayFirst
                               : LoggerDateOrder::MonthFirst;
        return;
    }
    layout.dateOrderOpen = true;
    layout.firstDayFirst = dayFirst.first;
    layout.firstMonthFirst = monthFirst.first;
}

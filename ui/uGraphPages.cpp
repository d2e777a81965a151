/*
 * Splits ascending dates into chart pages: runs of at most RecordsPerPage points, or the calendar
 * months or years that hold points. Each page is an index range into the dates, plus the period's
 * bounds for month and year paging.
 */
#include "ui/uGraphPages.h"

namespace {

constexpr std::size_t RecordsPerPage = 10;

// The first day of the month or year that holds `day`.
QDate periodStart(const QDate& day, GraphPaging paging)
{
    return paging == GraphPaging::Month ? QDate(day.year(), day.month(), 1)
                                        : QDate(day.year(), 1, 1);
}

QDate periodEnd(const QDate& start, GraphPaging paging)
{
    return paging == GraphPaging::Month ? start.addMonths(1) : start.addYears(1);
}

} // namespace

std::vector<GraphPage> GraphPages(const std::vector<QDate>& days, GraphPaging paging)
{
    std::vector<GraphPage> pages;
    // The days must be in ascending order. Each page holds at least one point, since days[first]
    // falls before the end of its own period; for example 3 Jan, 20 Jan and 5 Mar under Month
    // paging give [0,2) from 1 Jan to 1 Feb and [2,3) for March, with no page for February.
    for (std::size_t first = 0; first < days.size();) {
        GraphPage page;
        page.first = first;
        if (paging == GraphPaging::TenRecords) {
            // With 23 days this gives [0,10), [10,20) and [20,23), each with null dates.
            page.last = std::min(days.size(), first + RecordsPerPage);
        } else {
            page.from = periodStart(days[first], paging);
            page.to = periodEnd(page.from, paging);
            page.last = first;
            while (page.last < days.size() && days[page.last] < page.to)
                ++page.last;
        }
        pages.push_back(page);
        first = page.last;
    }
    // No dates give one default page with first and last both 0 and null dates.
    if (pages.empty())
        pages.emplace_back();
    return pages;
}

QString GraphPagingText(GraphPaging paging)
{
    switch (paging) {
    case GraphPaging::Month:
        return QStringLiteral("A month a page");
    case GraphPaging::Year:
        return QStringLiteral("A year a page");
    case GraphPaging::TenRecords:
        break;
    }
    // TenRecords, and any value outside the enum, gets this text.
    return QStringLiteral("10 records a page");
}

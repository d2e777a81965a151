#pragma once

#include <QDate>
#include <QString>

#include <cstddef>
#include <vector>

// How the night flow chart pages through the records: ten dated records a page, or a calendar
// month or year a page. A month or year without records has no page.
enum class GraphPaging { TenRecords, Month, Year };

struct GraphPage
{
    std::size_t first = 0; // the page's points, [first, last) of the dates in order
    std::size_t last = 0;
    // The span the date axis shows, [from, to); null for ten records, whose axis fits them.
    QDate from;
    QDate to;
};

// The pages of points at `days`, in ascending order; one empty page when there is none.
std::vector<GraphPage> GraphPages(const std::vector<QDate>& days, GraphPaging paging);

// "10 records a page", "A month a page", "A year a page".
QString GraphPagingText(GraphPaging paging);

#include "ui/fmGraph.h"

#include <QComboBox>
#include <QPushButton>

#include <algorithm>

// The night flow chart's pages: ten records, a month or a year a page.

int TfrmGraph::PageCount() const
{
    return std::max(1, int(pages.size()));
}

void TfrmGraph::SetPaging(GraphPaging unit)
{
    const std::size_t first = page <= int(pages.size()) ? pages[std::size_t(page - 1)].first : 0;
    paging = unit;
    if (PagingBox->currentIndex() != int(unit))
        PagingBox->setCurrentIndex(int(unit));
    FormShow();
    page = 1;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].first <= first && first < std::max(pages[i].last, pages[i].first + 1))
            page = int(i) + 1;
    }
    enablePaging();
    showPage();
}

// Paging past either end does nothing; the button that would is disabled.
void TfrmGraph::enablePaging()
{
    PrevBtn->setEnabled(true);
    NextBtn->setEnabled(true);
    if (page >= PageCount())
        disable(NextBtn, PrevBtn);
    if (page <= 1)
        disable(PrevBtn, NextBtn);
}

#pragma once

#include "model/uPressureProfile.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QPrinter;
class QTextDocument;
struct Zone;
struct ZoneSettings;

// The seed of the sensitivity run behind a summary's P10-P90 range: fixed, and printed on the
// page, so that the same zone gives the same summary.
inline constexpr std::uint64_t SummarySeed = 20240607;

// A summary of a zone for a manager, on one or two A4 pages: the zone and the period, the night
// flow trend with its bursts marked, the latest night's figures with the P10-P90 range of its
// burst count, the bursts running at the end, the leakage per year with its ILI, and the burst
// log.
class TSummaryReport
{
public:
    // `from` and `to` bound the period; an invalid date leaves that end open. The zone's results
    // must be computed. `pressures` and `settings` are what the leakage volumes rest on: the
    // days' pressure profiles and the zone settings that a workbook keeps.
    TSummaryReport(const Zone& zone, const std::vector<DayPressureProfile>& pressures,
                   const ZoneSettings& settings, QDate from, QDate to);
    ~TSummaryReport();

    // The text of the summary (the chart stands in it as a picture).
    const QTextDocument& Document() const { return *m_document; }
    // Prints the summary onto `printer`, 2 cm margins and numbered pages.
    void Print(QPrinter& printer) const;

private:
    std::unique_ptr<QTextDocument> m_document;
};

// Writes the summary of the zone file `zoneFile` to the PDF file `pdfFile`. Raises the zone
// file's reading errors and a FileError when the PDF cannot be written.
void WriteSummaryPdf(const QString& zoneFile, const QString& pdfFile, QDate from, QDate to);

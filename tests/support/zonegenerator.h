#pragma once

// A zone of any size for benchmarks: every record has three unmetered and two metered items,
// and about one text in ten holds a character outside ASCII (still within Windows-1252).
// 100,000 records make a zone data file of about 50 MB.

#include "model/uGlobals.h"
#include "zonefile/uZoneFile.h"

#include <QString>

#include <memory>

inline Zone GeneratedZone(int records)
{
    Zone zone;
    zone.Constants.ZoneName = QStringLiteral("Generated zone");
    static const char* const unmeteredUses[] = {"School", "Hospital ward", "Hotel rooms"};
    static const char* const meteredUses[] = {"Industrial estate", "Sports centre"};
    for (int i = 0; i < records; ++i) {
        auto record = std::make_unique<ZoneRec>();
        record->NightFlowReference = QStringLiteral("NF-%1").arg(i, 6, 10, QLatin1Char('0'));
        record->MeasureDate =
            QStringLiteral("%1/%2/%3").arg(1 + i % 28).arg(1 + i % 12).arg(2000 + i % 25);
        record->AZNP = 35 + (i % 400) * 0.0625;
        record->MeasuredMinNF = 20 + (i % 1000) * 0.013;
        record->MainsLength = 12.5 + (i % 97) * 0.25;
        record->NumConnections = 1200 + i % 300;
        record->NumProperties = 1300 + i % 350;
        record->Population = 3200 + i % 900;
        for (int k = 0; k < 3; ++k) {
            UnmeteredRec item;
            item.Description = QString::fromLatin1(unmeteredUses[k]);
            if (i % 10 == 0 && k == 0)
                item.Description += QStringLiteral(" Caf\u00e9");
            item.NumOff = 1 + (i + k) % 40;
            item.Use = 2.5 + k * 12.75;
            record->UnMetered.push_back(std::move(item));
        }
        for (int k = 0; k < 2; ++k) {
            MeteredRec item;
            item.Description = QString::fromLatin1(meteredUses[k]) + QString::number(i % 7);
            item.Use = 0.125 * (1 + (i + k) % 60);
            record->Metered.push_back(std::move(item));
        }
        zone.Records.push_back(std::move(record));
    }
    zone.CurrentZone = zone.FirstZone();
    return zone;
}

// Writes a generated zone of `records` records to `fileName` (throws FileError on failure).
inline void WriteGeneratedZone(const QString& fileName, int records)
{
    SaveZone(GeneratedZone(records), fileName);
}

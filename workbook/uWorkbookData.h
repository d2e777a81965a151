#pragma once

// What a zone workbook (.kvz) keeps beyond the zone itself, as plain data: the logger imports
// with their readings, each day's pressure profile, the sensitivity ranges of records, notes
// on bursts and the zone's settings. The zone (constants, records, use items) stays a Zone.

#include "analysis/uSensitivity.h"
#include "logger/uLoggerImport.h"
#include "model/uPressureProfile.h"
#include "model/uZoneSettings.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// One reading of a logger channel, as its file gave it.
struct StoredReading
{
    // The time as written, in milliseconds from 1970-01-01 00:00 of the logger's own clock: no
    // time zone is applied, so a clock change shows as the file shows it.
    std::int64_t clock = 0;
    // Seconds east of UTC, where the file wrote an offset with the time.
    std::optional<std::int32_t> offset;
    // In the channel's unit, as written; NaN where the file has no value.
    double value = 0;
};

// Equal to the last bit of the value.
bool SameReading(const StoredReading& a, const StoredReading& b);

// A logger file of an import.
struct ImportedFile
{
    QString name;      // as the user chose it, with its folder
    qint64 size = 0;   // bytes
    QByteArray sha256; // of its content, 32 bytes

    friend bool operator==(const ImportedFile&, const ImportedFile&) = default;
};

// A channel of an import: a column of a wide file, or a channel of a long one.
struct ImportedChannel
{
    int file = 0; // its file, an index into WorkbookImport::files
    QString name;
    ChannelRole role = ChannelRole::NotUsed;
    QString unit; // the unit of its readings, as LoggerUnitNamed reads it; empty when unknown

    friend bool operator==(const ImportedChannel&, const ImportedChannel&) = default;
};

struct ReadingChunks; // uReadingChunks.h

// Where an import's readings are. Readings are written once, when the import is first saved,
// and never change: `fingerprint` names them, so that a save can tell whether a file holds
// them already.
struct ImportReadings
{
    QByteArray fingerprint; // hex SHA-256 over the chunks' places, counts and checksums
    // Not yet in any file: compressed in memory, as the import made them.
    std::shared_ptr<const ReadingChunks> pending;
    // Otherwise the workbook that holds them under the import's id.
    QString file;
};

// One logger import: its files, channels and options, the records it made, each day's pressure
// profile worked out from its readings, and the readings themselves.
struct WorkbookImport
{
    std::int64_t id = 0; // unique within the zone, 1 or more
    QDateTime madeAt;    // UTC
    std::vector<ImportedFile> files;
    std::vector<ImportedChannel> channels;
    // The import's settings (night window, averaging, time zone, ...) as names and texts, in
    // the order given; the logger import defines the names.
    std::vector<std::pair<QString, QString>> options;
    // The records it made, as positions in Zone::Records (from 0), in ascending order.
    std::vector<int> records;
    std::vector<DayPressureProfile> pressureDays; // in date order, each date once
    ImportReadings readings;
};

// Everything of an import but where its readings are.
bool SameImport(const WorkbookImport& a, const WorkbookImport& b);

// The texts of a record's 16 sensitivity ranges: Min, Best Est. and Max of rows 1 to 16.
using RecordRanges = std::array<std::array<QString, 3>, SensitivityRowCount>;

struct WorkbookData
{
    std::vector<WorkbookImport> imports; // in the order they were made
    std::map<int, RecordRanges> ranges;  // by record position (from 0)
    std::map<QDate, QString> burstNotes; // by the burst's first night
    ZoneSettings settings;
    // The save counter of the workbook last read or saved: it grows by one on every save, so a
    // file whose counter differs was saved by someone else since. 0 before the zone was read
    // from or saved to a workbook.
    std::int64_t saveCount = 0;
};

// Everything but where readings are and the save counter.
bool SameWorkbookData(const WorkbookData& a, const WorkbookData& b);

// The id for a new import of `data`: one more than the largest.
std::int64_t NextImportId(const WorkbookData& data);

// Each day's pressure profile over all imports; where two imports have the same day, the later
// import's.
std::vector<DayPressureProfile> ZonePressureDays(const WorkbookData& data);

// What a zone data file (.zmd) cannot keep of `data`, one phrase each ("the logger readings of
// 2 imports", "notes on 1 burst"), for the question before saving as one; empty when nothing.
QStringList WhatZoneDataFileLoses(const WorkbookData& data);

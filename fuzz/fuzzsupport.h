#pragma once

// What the fuzz targets share: how a broken property stops the run, and a zone read from the
// fuzzer's bytes with its results worked out.

#include "model/uCalc.h"
#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "zonefile/uZoneFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

// Stops the run with `what`, so that libFuzzer keeps the input as a crash.
[[noreturn]] inline void FuzzFail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The zone that `data` holds as a zone data file, with every record's results calculated; none
// when the reader refuses it.
inline std::optional<Zone> CalculatedFuzzZone(const std::uint8_t* data, std::size_t size)
{
    Zone zone;
    try {
        zone = ParseZone(QByteArrayView(data, qsizetype(size)), QStringLiteral("fuzz.zmd"));
    } catch (const KorvaneError&) {
        return std::nullopt;
    }
    for (const auto& record : zone.Records)
        CalcResults(*record, zone.Constants);
    return zone;
}

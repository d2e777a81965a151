// Feeds arbitrary bytes to the zone data file reader. A file the reader accepts must, once
// written back, read again without error and write back to the very same bytes. Reading it
// record by record, into one reused record, must give the same zone or the same error, and so
// must reading it in 2 to 4 parts at once, which a file as small as fuzzing makes is read in
// only when the least size of a part is lowered.

#include "fuzz/fuzzsupport.h"
#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "zonefile/uZoneFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class ZoneCopy : public ZoneRecordSink
{
public:
    explicit ZoneCopy(const ZoneConstants& constants) { zone.Constants = constants; }
    void take(ZoneRec& record) override { zone.Records.push_back(DuplicateRecord(record)); }

    Zone zone;
};

// The zone file written from what reading record by record in up to `parts` parts gives, or
// the reader's message.
QByteArray scannedZone(QByteArrayView content, const QString& name, int parts, QString& error)
{
    try {
        const auto sinks = ScanZone(
            content, name, parts,
            [](const ZoneConstants& constants) { return std::make_unique<ZoneCopy>(constants); },
            parts == 1 ? DefaultLeastPart : 1);
        if (sinks.empty() || sinks.size() > std::size_t(parts)) {
            std::fprintf(stderr, "a zone was read in %zu parts of %d\n", sinks.size(), parts);
            FuzzFail("the zone was read in more parts than asked for");
        }
        Zone whole;
        for (const auto& sink : sinks) {
            Zone& part = static_cast<ZoneCopy&>(*sink).zone;
            whole.Constants = part.Constants;
            for (auto& record : part.Records)
                whole.Records.push_back(std::move(record));
        }
        return ZoneFileContent(whole);
    } catch (const KorvaneError& failure) {
        error = failure.message();
    }
    return QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString name = QStringLiteral("fuzz.zmd");
    const QByteArrayView content(data, qsizetype(size));
    QString scanError;
    const QByteArray scanned = scannedZone(content, name, 1, scanError);
    QString partsError;
    const QByteArray inParts = scannedZone(content, name, 2 + int(size % 3), partsError);
    if (inParts != scanned || partsError != scanError)
        FuzzFail("reading in parts gives another zone or another error");
    Zone zone;
    try {
        zone = ParseZone(content, name);
    } catch (const KorvaneError& error) {
        if (error.message() != scanError)
            FuzzFail("reading record by record fails otherwise");
        return 0; // a rejected file is fine; a crash, a hang or a leak is not
    }

    const QByteArray written = ZoneFileContent(zone);
    if (!scanError.isNull() || scanned != written)
        FuzzFail("reading record by record gives another zone");
    try {
        const Zone again = ParseZone(written, name);
        if (ZoneFileContent(again) != written)
            FuzzFail("a written zone does not write back to the same bytes");
    } catch (const KorvaneError& error) {
        std::fprintf(stderr, "a written zone does not read back: %s\n", error.what());
        std::abort();
    }
    return 0;
}

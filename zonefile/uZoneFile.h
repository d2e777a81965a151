#pragma once

#include "zonefile/uFileFingerprint.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct Zone;
struct ZoneConstants;
struct ZoneRec;

// The zone data file (extension zmd): a constants block and one block per record, as lines
// of "Key = value" ending in CR LF. The reader takes every value by its line position.
//
// Encoding: Windows-1252 whenever every text of the zone fits it, so the file is byte for
// byte what a Windows-1252 peer writes. A zone with a text that Windows-1252 cannot hold is
// written as UTF-8 behind a byte order mark; the reader recognises the mark. The mark only
// touches line 1, which every reader skips, so a Windows-1252 peer still reads each value.

// Writes `zone` to `fileName`, replacing the file only once every line is written. On success
// ZoneSaved becomes true; on failure the old file stays whole and a FileError names the file and
// the system's message. Returns what was written (see SaveZone). A path that is a link loop is
// refused with the system's message.
FileFingerprint WriteZoneFile(Zone& zone, const QString& fileName);

// Reads `fileName` into a new zone and, on success, puts it in place of `zone` (CurrentZone =
// FirstZone, ZoneSaved = true). On failure `zone` is untouched and the error (FileError,
// ConversionError) names the file. Returns what was read (see LoadZone).
FileFingerprint ReadZoneFile(Zone& zone, const QString& fileName);

// The same without touching a zone in place, for tools that hold many zones. Anything but a
// regular file (or a link to one) is refused before it is read, and so is a file that is
// empty or does not start with the constants header; running out of memory is a FileError
// too.
Zone LoadZone(const QString& fileName);
void SaveZone(const Zone& zone, const QString& fileName);

// The same, telling what was read or written: the file's fingerprint, with a ContentHash of its
// bytes as the content part, for FileChangedSince (uFileFingerprint.h) to tell later whether
// another program has changed the file since.
Zone LoadZone(const QString& fileName, FileFingerprint& read);
void SaveZone(const Zone& zone, const QString& fileName, FileFingerprint& written);

// The zone held in `content`, the bytes of a zone data file. `fileName` only names the file
// in error messages. Throws ConversionError for an integer value that does not convert, and
// FileError for content that is empty or does not start with the constants header.
Zone ParseZone(QByteArrayView content, const QString& fileName);

// The bytes of the zone data file for `zone`, handed to `sink` in chunks of about a megabyte.
void WriteZone(const Zone& zone, const std::function<void(QByteArrayView)>& sink);

// The bytes of the zone data file for `zone`, all at once.
QByteArray ZoneFileContent(const Zone& zone);

// Reading record by record, for tools that pass each record on and need not keep the zone.
class ZoneRecordSink
{
public:
    virtual ~ZoneRecordSink() = default;
    // The next record of the file, only lent: the reader reads the next record into it.
    virtual void take(ZoneRec& record) = 0;
};

using NewZoneRecordSink = std::function<std::unique_ptr<ZoneRecordSink>(const ZoneConstants&)>;

// Reads the zone in `content` and hands its records, in file order, to sinks that `newSink`
// makes for the zone's constants. A large file is read in up to `parts` stretches at once,
// each on its own thread and into its own sink; the sinks come back in file order, each
// taking up where the one before stopped. `newSink` is called on this thread only; each
// sink's take() on one thread, not necessarily this one. Fails as ParseZone does, and then
// returns no sink. A part is at least `leastPart` bytes; only tests and fuzzing, which read
// small zones in parts, set it.
constexpr qsizetype DefaultLeastPart = 4 << 20;
std::vector<std::unique_ptr<ZoneRecordSink>> ScanZone(QByteArrayView content,
                                                      const QString& fileName, int parts,
                                                      const NewZoneRecordSink& newSink,
                                                      qsizetype leastPart = DefaultLeastPart);

// The same for the file `fileName`, failing as LoadZone does. A large file is mapped into
// memory rather than copied; should another program cut it short meanwhile, the reading
// fails with a FileError that says so.
std::vector<std::unique_ptr<ZoneRecordSink>> ScanZoneFile(const QString& fileName, int parts,
                                                          const NewZoneRecordSink& newSink);

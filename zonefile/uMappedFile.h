#pragma once

// Inside the zone data file's reader: a large file is mapped into memory rather than copied.
// Should another program cut the file short meanwhile, reading past its new end raises SIGBUS,
// which would end the process. While a mapping is watched, the handler installed here turns
// the rest of it into zeros instead and marks it as cut short; the reader looks at the mark
// after every line and fails with an error that names the file, like any unreadable file.

#include <QtGlobal>

#include <atomic>

namespace zonefile {

class WatchedMapping
{
public:
    struct Slot; // one watched mapping, as the signal handler sees it

    // Watches the `size` bytes at `data`, which must stay mapped while this lives.
    WatchedMapping(const uchar* data, qint64 size);
    ~WatchedMapping();
    WatchedMapping(const WatchedMapping&) = delete;
    WatchedMapping& operator=(const WatchedMapping&) = delete;

    // False when too many mappings are watched at once; the file must then be read instead.
    bool watching() const { return m_slot != nullptr; }
    // Becomes true once reading met the file's new end.
    const std::atomic<bool>& cutShort() const;

private:
    Slot* m_slot = nullptr;
};

} // namespace zonefile

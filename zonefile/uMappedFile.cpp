#include "zonefile/uMappedFile.h"

#include <array>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace zonefile {

struct WatchedMapping::Slot
{
    std::atomic<bool> taken{false};
    std::atomic<const char*> begin{nullptr};
    std::atomic<const char*> end{nullptr};
    std::atomic<bool> cutShort{false};
};

namespace {

// More files than this are never read at once (korvane-batch reads as many as it has cores).
std::array<WatchedMapping::Slot, 64> watchedSlots;

struct sigaction previousAction = {};

// Only what a signal handler may do: atomics, and mmap, which on Linux is a plain system call.
void onBusError(int, siginfo_t* info, void*)
{
    const auto* address = static_cast<const char*>(info->si_addr);
    for (WatchedMapping::Slot& slot : watchedSlots) {
        const char* const begin = slot.begin.load(std::memory_order_acquire);
        const char* const end = slot.end.load(std::memory_order_acquire);
        if (!begin || address < begin || address >= end)
            continue;
        const auto pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
        auto* const page = reinterpret_cast<char*>(std::uintptr_t(address) & ~(pageSize - 1));
        // Zeros from the page on: the faulting read, and every later one, reads them.
        if (mmap(page, std::size_t(end - page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                 -1, 0) != MAP_FAILED) {
            slot.cutShort.store(true, std::memory_order_release);
            return;
        }
        break;
    }
    // Not a watched mapping: the fault happens again on return, and is handled as it was
    // before this handler came.
    sigaction(SIGBUS, &previousAction, nullptr);
}

void installHandler()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action = {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &previousAction);
    });
}

} // namespace

WatchedMapping::WatchedMapping(const uchar* data, qint64 size)
{
    installHandler();
    for (Slot& slot : watchedSlots) {
        bool expected = false;
        if (slot.taken.compare_exchange_strong(expected, true)) {
            m_slot = &slot;
            break;
        }
    }
    if (!m_slot)
        return;
    const auto* begin = reinterpret_cast<const char*>(data);
    m_slot->cutShort.store(false);
    m_slot->end.store(begin + size, std::memory_order_release);
    m_slot->begin.store(begin, std::memory_order_release);
}

WatchedMapping::~WatchedMapping()
{
    if (!m_slot)
        return;
    m_slot->begin.store(nullptr, std::memory_order_release);
    m_slot->end.store(nullptr, std::memory_order_release);
    m_slot->taken.store(false, std::memory_order_release);
}

const std::atomic<bool>& WatchedMapping::cutShort() const
{
    return m_slot->cutShort;
}

} // namespace zonefile

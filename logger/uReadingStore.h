/*
 * Holds one channel's readings in chunks of 4096 behind owning pointers, so push_back never moves
 * what is already stored. Index i lives in chunk i >> 12 at slot i & 4095. The random-access
 * iterator is just a store pointer and an index, which lets std::sort and similar algorithms
 * reorder readings in place. Its comparisons look only at the index, so iterators of different
 * stores must not be mixed. Copying allocates fresh chunks, while moving hands the chunks over.
 */
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

// One reading of one channel.
struct Reading
{
    std::int64_t time; // milliseconds from 1970-01-01 00:00, the logger's own time
    double value;      // m³/h or m; NaN where the row has no reading
};
// Keeps each reading at 16 bytes, so a chunk of 4096 is 64 KiB, as the store's memory figures
// assume.
static_assert(sizeof(Reading) == 16);

// A channel's readings in chunks of 4 Ki (64 KiB): memory grows without copying what it holds and
// takes 16 bytes a reading and at most one partly filled chunk. Sortable in place.
class ReadingStore
{
    static constexpr int ChunkBits = 12;
    static constexpr std::size_t ChunkSize = std::size_t(1) << ChunkBits;

public:
    class iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Reading;
        using difference_type = std::ptrdiff_t;
        using pointer = Reading*;
        using reference = Reading&;

        iterator() = default;
        iterator(ReadingStore* store, difference_type index) : m_store(store), m_index(index) {}

        // Dereferencing goes through the store's operator[] on every access, so an iterator stays
        // usable after push_back adds chunks.
        reference operator*() const { return (*m_store)[std::size_t(m_index)]; }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return *(*this + n); }
        iterator& operator++() { return ++m_index, *this; }
        iterator& operator--() { return --m_index, *this; }
        iterator operator++(int) { return {m_store, m_index++}; }
        iterator operator--(int) { return {m_store, m_index--}; }
        iterator& operator+=(difference_type n) { return m_index += n, *this; }
        iterator& operator-=(difference_type n) { return m_index -= n, *this; }
        friend iterator operator+(iterator i, difference_type n) { return i += n; }
        friend iterator operator+(difference_type n, iterator i) { return i += n; }
        friend iterator operator-(iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b)
        {
            return a.m_index - b.m_index;
        }
        friend bool operator==(const iterator& a, const iterator& b)
        {
            return a.m_index == b.m_index;
        }
        // Ordering by index alone gives the total order that random-access algorithms need.
        friend auto operator<=>(const iterator& a, const iterator& b)
        {
            return a.m_index <=> b.m_index;
        }

    private:
        ReadingStore* m_store = nullptr;
        difference_type m_index = 0;
    };

    ReadingStore() = default;
    ReadingStore(ReadingStore&&) = default;
    ReadingStore& operator=(ReadingStore&&) = default;
    ReadingStore(const ReadingStore& other) : m_size(other.m_size)
    {
        // Only the filled part of each chunk is copied. For example, a size of 5000 copies 4096
        // readings into chunk 0 and 904 into chunk 1, and the rest of chunk 1 stays uninitialised.
        for (std::size_t first = 0; first < m_size; first += ChunkSize) {
            m_chunks.emplace_back(new Reading[ChunkSize]);
            std::copy_n(other.m_chunks[first >> ChunkBits].get(),
                        std::min(ChunkSize, m_size - first), m_chunks.back().get());
        }
    }
    ReadingStore& operator=(const ReadingStore& other)
    {
        // The copy is made before anything is replaced, so a failed allocation leaves this store
        // as it was and self-assignment works.
        ReadingStore copy(other);
        return *this = std::move(copy);
    }

    void push_back(const Reading& reading)
    {
        // A chunk is added only when every slot is in use. After truncate, the last kept chunk may
        // be partly filled, and its free slots are reused first.
        if (m_size == m_chunks.size() * ChunkSize)
            m_chunks.emplace_back(new Reading[ChunkSize]); // left uninitialised until written
        (*this)[m_size++] = reading;
    }

    Reading& operator[](std::size_t index)
    {
        // There is no bounds check. Slots at or past size() may hold uninitialised readings, so
        // callers must stay below size().
        return m_chunks[index >> ChunkBits][index & (ChunkSize - 1)];
    }
    const Reading& operator[](std::size_t index) const
    {
        return m_chunks[index >> ChunkBits][index & (ChunkSize - 1)];
    }
    // back requires a store that is not empty.
    const Reading& back() const { return (*this)[m_size - 1]; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // Keeps the first `size` readings and releases the chunks that no longer hold any.
    void truncate(std::size_t size)
    {
        // A larger size is clamped, so truncate never grows the store.
        m_size = std::min(size, m_size);
        // Rounds up to whole chunks: a size of 4097 keeps 2, 4096 keeps 1 and 0 keeps none.
        m_chunks.resize((m_size + ChunkSize - 1) / ChunkSize);
    }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, std::ptrdiff_t(m_size)}; }

private:
    std::vector<std::unique_ptr<Reading[]>> m_chunks;
    std::size_t m_size = 0;
};

#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

// A record's list of use items, in the order in which they were added.
//
// A zone data file may hold millions of equal items in a row: every pair of blank lines at its
// end is a blank metered item. A heap object for each would take many times the file's size, so
// the reader adds items with appendShared(), which keeps a run of equal items once, with its
// count. An item gets storage of its own, whose address stays valid until it is removed, as soon
// as it is edited, appended or inserted; only such an item is ever pointed at. Reading through
// operator[] or the iterators never splits a run.
//
// `Item` must have a free function SameItem(const Item&, const Item&) that tells whether two
// items are equal to the last bit.
template <class Item>
class UseList
{
    struct Run
    {
        std::unique_ptr<Item> item;
        std::size_t end = 0; // the index after the run's last item
        bool own = false;    // handed out for editing: never shared by a second item
    };

public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = const Item*;
        using reference = const Item&;

        const_iterator() = default;
        reference operator*() const { return *m_run->item; }
        pointer operator->() const { return m_run->item.get(); }
        const_iterator& operator++()
        {
            if (++m_index == m_run->end)
                ++m_run;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b)
        {
            return a.m_index == b.m_index;
        }

    private:
        friend class UseList;
        const_iterator(const Run* run, std::size_t index) : m_run(run), m_index(index) {}

        const Run* m_run = nullptr;
        std::size_t m_index = 0;
    };
    using iterator = const_iterator;

    UseList() = default;
    UseList(const UseList& other) { copyRuns(other); }
    UseList(UseList&&) noexcept = default;
    UseList& operator=(const UseList& other)
    {
        if (this != &other) {
            UseList copy(other);
            m_runs.swap(copy.m_runs);
        }
        return *this;
    }
    UseList& operator=(UseList&&) noexcept = default;

    std::size_t size() const { return m_runs.empty() ? 0 : m_runs.back().end; }
    bool empty() const { return m_runs.empty(); }

    // Reading only: an item of a run is the run's one item.
    const Item& operator[](std::size_t index) const { return *m_runs[runOf(index)].item; }
    const Item& front() const { return *m_runs.front().item; }
    const Item& back() const { return *m_runs.back().item; }
    const_iterator begin() const { return {m_runs.data(), 0}; }
    const_iterator end() const { return {m_runs.data() + m_runs.size(), size()}; }

    // Item `index` (below size()) with storage of its own, to change or point at.
    Item& edit(std::size_t index)
    {
        std::size_t run = runOf(index);
        const std::size_t first = startOf(run);
        if (index > first)
            run = splitBefore(run, index);
        if (m_runs[run].end > index + 1)
            splitBefore(run, index + 1);
        m_runs[run].own = true;
        return *m_runs[run].item;
    }

    // Appends `item` with storage of its own.
    Item& push_back(Item item = Item())
    {
        m_runs.push_back({std::make_unique<Item>(std::move(item)), size() + 1, true});
        return *m_runs.back().item;
    }

    // Inserts `item` before item `index` (at most size()), with storage of its own.
    Item& insert(std::size_t index, Item item)
    {
        if (index == size())
            return push_back(std::move(item));
        std::size_t run = runOf(index);
        if (index > startOf(run))
            run = splitBefore(run, index);
        m_runs.insert(m_runs.begin() + std::ptrdiff_t(run),
                      Run{std::make_unique<Item>(std::move(item)), index + 1, true});
        for (std::size_t later = run + 1; later < m_runs.size(); ++later)
            ++m_runs[later].end;
        return *m_runs[run].item;
    }

    // Removes item `index` (below size()); an item with storage of its own is released.
    void erase(std::size_t index)
    {
        const std::size_t run = runOf(index);
        if (m_runs[run].end - startOf(run) == 1)
            m_runs.erase(m_runs.begin() + std::ptrdiff_t(run));
        for (std::size_t later = run; later < m_runs.size(); ++later)
            --m_runs[later].end;
    }

    void clear() { m_runs.clear(); }

    // Appends `item`, which shares the last item's storage when the two are equal and the last
    // one was never handed out for editing.
    void appendShared(Item&& item)
    {
        if (!extendsLast(item))
            m_runs.push_back({std::make_unique<Item>(std::move(item)), size() + 1, false});
    }

    // appendShared() `count` times over: a run of equal items that a file keeps as one item and
    // its count.
    void appendSharedRun(Item&& item, std::size_t count)
    {
        if (count == 0)
            return;
        if (extendsLast(item)) {
            m_runs.back().end += count - 1;
            return;
        }
        m_runs.push_back({std::make_unique<Item>(std::move(item)), size() + count, false});
    }

    // For a list read again and again: the same, taking the storage for a new item from
    // `spare`, where clear(spare) put the storage of the items read before.
    using Spare = std::vector<std::unique_ptr<Item>>;
    void appendShared(Item&& item, Spare& spare)
    {
        if (extendsLast(item))
            return;
        if (spare.empty()) {
            appendShared(std::move(item));
            return;
        }
        std::unique_ptr<Item> storage = std::move(spare.back());
        spare.pop_back();
        *storage = std::move(item);
        m_runs.push_back({std::move(storage), size() + 1, false});
    }
    void clear(Spare& spare)
    {
        for (Run& run : m_runs)
            spare.push_back(std::move(run.item));
        m_runs.clear();
    }

    // Room for `runs` runs of items, so a list read again and again need not grow step by step.
    void reserveRuns(std::size_t runs) { m_runs.reserve(runs); }
    std::size_t runCount() const { return m_runs.size(); }

    // Calls `visit(item, count)` for each run of equal items, in order.
    template <class Visit>
    void forEachRun(Visit visit) const
    {
        std::size_t start = 0;
        for (const Run& run : m_runs) {
            visit(static_cast<const Item&>(*run.item), run.end - start);
            start = run.end;
        }
    }

    // Whether `item` is the storage of one of this list's items.
    bool holds(const Item* item) const
    {
        return std::any_of(m_runs.begin(), m_runs.end(),
                           [item](const Run& run) { return run.item.get() == item; });
    }

private:
    bool extendsLast(const Item& item)
    {
        if (m_runs.empty() || m_runs.back().own || !SameItem(*m_runs.back().item, item))
            return false;
        ++m_runs.back().end;
        return true;
    }

    void copyRuns(const UseList& other)
    {
        m_runs.reserve(other.m_runs.size());
        for (const Run& run : other.m_runs)
            m_runs.push_back({std::make_unique<Item>(*run.item), run.end, false});
    }

    // Items are mostly each in a run of their own, and then an index is its run's.
    std::size_t runOf(std::size_t index) const
    {
        if (m_runs.size() == size())
            return index;
        const auto found =
            std::upper_bound(m_runs.begin(), m_runs.end(), index,
                             [](std::size_t value, const Run& run) { return value < run.end; });
        return std::size_t(found - m_runs.begin());
    }

    std::size_t startOf(std::size_t run) const { return run == 0 ? 0 : m_runs[run - 1].end; }

    // Splits the shared run `run` so that a new run starts at item `index`, strictly inside it;
    // returns the new run's position. No one points at a shared item, so either part may keep
    // the storage.
    std::size_t splitBefore(std::size_t run, std::size_t index)
    {
        const std::size_t end = m_runs[run].end;
        auto copy = std::make_unique<Item>(*m_runs[run].item);
        m_runs[run].end = index;
        m_runs.insert(m_runs.begin() + std::ptrdiff_t(run + 1), Run{std::move(copy), end, false});
        return run + 1;
    }

    std::vector<Run> m_runs;
};

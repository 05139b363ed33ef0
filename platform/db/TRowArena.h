#pragma once
// The values of the rows a data set reads or posts as new, kept in large
// blocks rather than a heap block for each row: a million rows cost a few
// hundred allocations, no vector's growing slack, and each value is written
// once where it stays. A row's values are handed out as a QVector that views
// its place in a block without owning it. Reading it costs nothing; a write to
// it (an edit, a re-read, calculated fields) first copies the row into a
// vector of its own, as Qt's copy on write does for any shared vector, so a
// block never changes under a reader. The places stay valid until clear(),
// which the data set calls only once no vector views them.
//
// A data set keeps its arena as a child object (rowArenaOf), so that it goes
// only after the data set's rows are gone. The blocks it lets go of serve the
// thread's next data sets (TRowMemory.h).

#include <QObject>
#include <QVariant>
#include <QVector>

#include "TRowMemory.h"

#include <algorithm>
#include <new>
#include <vector>

class TRowArena : public QObject {
    Q_OBJECT
public:
    explicit TRowArena(QObject *owner) : QObject(owner) {}
    TRowArena(const TRowArena &) = delete;
    TRowArena &operator=(const TRowArena &) = delete;
    ~TRowArena() { clear(); }

    // A row of `columns` values, the i-th made by valueOf(i), as a vector
    // viewing them. Should valueOf throw, the values not made yet stay null.
    template <class ValueOf>
    QVector<QVariant> addRow(int columns, ValueOf &&valueOf)
    {
        QVariant *values = reserve(size_t(columns));
        int made = 0;
        try {
            for (; made < columns; ++made)
                new (values + made) QVariant(valueOf(made));
        } catch (...) {
            for (; made < columns; ++made)
                new (values + made) QVariant();
            throw;
        }
        // Qt's raw-data form (as QString::fromRawData makes): the vector does
        // not own the values and detaches into a copy before any write.
        return QVector<QVariant>(QArrayDataPointer<QVariant>::fromRawData(values, columns));
    }

    // A row read from a statement: `columns` values, the first `read` of
    // them valueOf(i). A row of read values only is never written while
    // read and lives in the arena; a row with more (calculated and lookup
    // fields, filled at once) owns its values.
    template <class ValueOf>
    QVector<QVariant> readRow(int columns, int read, ValueOf &&valueOf)
    {
        if (columns == read)
            return addRow(columns, std::forward<ValueOf>(valueOf));
        QVector<QVariant> values(columns);
        for (int i = 0; i < read; ++i)
            values[i] = valueOf(i);
        return values;
    }

    void clear()
    {
        for (Block &b : m_blocks) {
            std::destroy_n(b.values, b.used);
            deleteBlock(b);
        }
        m_blocks.clear();
    }

private:
    struct Block {
        QVariant *values;
        size_t used, capacity;
    };
    // Blocks grow from 32 KiB for small data sets to 2 MiB. They are not
    // offered to the kernel as huge pages: each huge page is cleared whole at
    // its first touch, and on the 8-core test machine a million rows read
    // that way took 2.6 s against 2.25 s on ordinary pages.
    static constexpr size_t kFirstBlockValues = 1024;
    static constexpr size_t kLastBlockBytes = 2 * 1024 * 1024;
    static constexpr size_t kLastBlockValues = kLastBlockBytes / sizeof(QVariant);

    // Room for n values, counted as made (the caller makes them all at once).
    QVariant *reserve(size_t n)
    {
        if (m_blocks.empty() || m_blocks.back().used + n > m_blocks.back().capacity) {
            const size_t grown = m_blocks.empty() ? kFirstBlockValues
                                                  : std::min(kLastBlockValues, m_blocks.back().capacity * 2);
            m_blocks.push_back(newBlock(std::max(grown, n)));
        }
        Block &b = m_blocks.back();
        QVariant *values = b.values + b.used;
        b.used += n;
        return values;
    }

    static Block newBlock(size_t capacity)
    {
        return {static_cast<QVariant *>(rowmemory::take(capacity * sizeof(QVariant), alignof(QVariant))), 0, capacity};
    }

    static void deleteBlock(const Block &b)
    {
        rowmemory::give(b.values, b.capacity * sizeof(QVariant), alignof(QVariant));
    }

    std::vector<Block> m_blocks;
};

// The arena of an object (a data set), made at the first call.
inline TRowArena &rowArenaOf(QObject &owner)
{
    if (auto *arena = owner.findChild<TRowArena *>(QString(), Qt::FindDirectChildrenOnly))
        return *arena;
    return *new TRowArena(&owner);
}

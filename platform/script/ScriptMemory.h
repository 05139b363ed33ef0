#pragma once
// The memory scripts hold, against the limit of the script running in the
// thread. Arrays and call frames are counted exactly and checked before they
// are allocated, so an array too large fails at once with "Out of memory"
// instead of taking the machine's memory first. Texts are checked one by one
// against the longest text allowed, and the heap is measured whenever the
// texts made since the last measurement could have passed a quarter of the
// limit.

#include <QtGlobal>

namespace kvorix::script {

// Bytes held now by the arrays and frames of scripts in the whole process.
qint64 scriptMemoryInUse();
// Counts bytes taken (positive) or given back (negative).
void chargeScriptMemory(qint64 bytes);
// Raises EOutOfMemory when bytes more would pass the limit of the run going on
// in this thread (none: no limit).
void reserveScriptMemory(qint64 bytes);
// A text of that many characters was made: measures the heap now and then.
void noteScriptText(qint64 characters);

// The limit of a run for as long as it lives, in the running thread; the
// heap's size at its start is the base its texts are measured from.
class ScriptMemoryScope {
public:
    explicit ScriptMemoryScope(qint64 limit);
    ~ScriptMemoryScope();
    ScriptMemoryScope(const ScriptMemoryScope &) = delete;
    ScriptMemoryScope &operator=(const ScriptMemoryScope &) = delete;

private:
    qint64 m_savedLimit, m_savedHeapBase, m_savedHeldBase, m_savedTexts;
};

} // namespace kvorix::script

#pragma once
// The memory scripts hold, against the limit of the script running in the
// thread. Arrays and call frames are counted exactly and checked before they
// are allocated, so an array too large fails at once with "Out of memory"
// instead of taking the machine's memory first. Texts are checked one by one
// against the longest text allowed. Everything else a run holds (texts,
// objects and what host routines put into them, caught exceptions) is found
// by measuring the heap: whenever the texts and objects made since the last
// measurement could have passed a quarter of the limit, and every few tens of
// milliseconds of the run.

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
// A text of that many characters is about to be made: a large one is refused
// (EOutOfMemory) when it would take the run past its limit with what it holds.
void reserveScriptText(qint64 characters);
// The same for bytes a host routine is about to take (the lines of a list it
// splits a text into, a file it reads).
void reserveScriptBytes(qint64 bytes);
// A piece of a host routine's long work (a comparison of a sort, a line of a
// text it splits or joins): now and then looks at the stop request, the pulse
// and the heap of the run going on in this thread, as the run's own
// checkpoints do; a stop raises EScriptTerminated in the middle of the
// routine. Outside a run nothing.
void scriptWorkStep();
// An object of about that many bytes was made: measures the heap now and then.
void noteScriptObject(qint64 bytes);
// Measures the heap when the last measurement is a while ago (the run's
// checkpoints call it with the clock they read).
void measureScriptHeapWhenDue(qint64 nowNs);
// Gives the heap's free memory back to the system (after a run that held much).
void releaseFreeScriptMemory();

// The limit of a run for as long as it lives, in the running thread; the
// heap's size at its start is the base its texts are measured from.
class ScriptMemoryScope {
public:
    explicit ScriptMemoryScope(qint64 limit);
    ~ScriptMemoryScope();
    ScriptMemoryScope(const ScriptMemoryScope &) = delete;
    ScriptMemoryScope &operator=(const ScriptMemoryScope &) = delete;

private:
    qint64 m_savedLimit, m_savedHeapBase, m_savedHeldBase, m_savedMade, m_savedNextMeasure, m_savedMeasureGap;
};

} // namespace kvorix::script

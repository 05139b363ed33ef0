#pragma once
// Runs an operation of a compression manager in a worker thread while the
// calling thread (the one with the windows) goes on handling its events, so
// that a progress window stays live and its "Storno" can call the manager's
// cancel(). The manager's event handlers and its questions still run in the
// calling thread: the worker waits for each of them (a handler may ask the
// user, change VolumeSize or refuse to go on), except OnProgress, which is
// passed on without waiting, the latest values only. A handler's exception
// ends the operation as if the manager had raised it. The wait cursor is on
// meanwhile.
//
// A program that is asked to end (SIGTERM: its event loops quit) stops the
// operation at once: the handlers the worker waits for are not run, the
// operation is cancelled at its next read or write and the job raises EAbort;
// a program already asked to end starts none.
//
// Without an application object, or outside the application's thread, the
// operation simply runs in the calling thread.

#include "Compress.h"

class TCompressionJob {
public:
    enum class TOperation { Compress, Decompress };
    static void run(TCompressionManager &manager, TOperation operation);
    static void compress(TCompressionManager &manager) { run(manager, TOperation::Compress); }
    static void decompress(TCompressionManager &manager) { run(manager, TOperation::Decompress); }
};

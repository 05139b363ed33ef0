#pragma once
// Progress without a window: for code that runs without a user interface (an
// agent, a test). It keeps the state a window would show; a cancel is asked
// for with requestCancel(), from any thread.

#include "TAbstractProgress.h"

class THeadlessProgress : public TAbstractProgress {
public:
    explicit THeadlessProgress(const QString &caption = QString(), int numberOfBars = 1)
        : TAbstractProgress(caption, numberOfBars) {}
};

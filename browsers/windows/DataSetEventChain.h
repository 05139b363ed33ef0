#pragma once
// A window's own handler of a data set's event, chained with the one the
// event had: before a change the window's runs first, after a change last.
// Each answers the handler the event had, to be put back when the window
// lets the data set go.

#include "TDataSet.h"

#include <functional>
#include <utility>

inline TDataSet::TNotify chainBefore(TDataSet::TNotify &event, TDataSet::TNotify own)
{
    TDataSet::TNotify previous = event;
    event = [previous, own = std::move(own)](TDataSet &ds) {
        own(ds);
        if (previous)
            previous(ds);
    };
    return previous;
}

inline TDataSet::TNotify chainAfter(TDataSet::TNotify &event, TDataSet::TNotify own)
{
    TDataSet::TNotify previous = event;
    event = [previous, own = std::move(own)](TDataSet &ds) {
        if (previous)
            previous(ds);
        own(ds);
    };
    return previous;
}

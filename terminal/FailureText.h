#pragma once
// The text of a caught failure as the user reads it: the system's own message,
// or what a foreign exception says.

#include "TGException.h"

#include <QString>
#include <exception>

inline QString failureText(const std::exception &e)
{
    const auto *own = dynamic_cast<const TGException *>(&e);
    return own ? own->message() : QString::fromLocal8Bit(e.what());
}

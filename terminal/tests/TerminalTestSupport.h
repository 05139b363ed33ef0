#pragma once
// What the terminal tests share: the application object, the program folder
// of the build (where bin/drivers/TestDriver.so lies), readable failures and a
// settings container for the test driver.

#include "TGConfigurationContainer.h"

#include <QString>
#include <functional>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace terminaltest {

// A widget application (offscreen), made once; the program folder is the build's.
void ensureApplication();
// The message of what the call throws; "<no error>" when it throws nothing.
QString messageOf(const std::function<void()> &call);
// The settings container of a terminal of the test driver with these driver parameters.
void testDriverSettings(TGConfigurationContainer &container, const QString &id, const QString &params);

} // namespace terminaltest

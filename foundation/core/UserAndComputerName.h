#pragma once
// The login name of the user the program runs as and the host name; empty when
// unknown or 50 characters and longer.

#include <QString>

QString getWindowsUserName();
QString getWindowsComputerName();

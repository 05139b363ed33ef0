#pragma once
// The system's text for an error number, as messages append it after their own.

#include <QString>

// The system's text for an error number (errno), in the user's language.
QString getSystemErrorMessage(int code);

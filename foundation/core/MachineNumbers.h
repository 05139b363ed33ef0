#pragma once
// Numbers in the machine's form: "." before the decimals, no grouping, an
// exponent as "e+05". Files, statements and the libraries that write numbers
// for other programs (the spreadsheet writer with printf) need this form
// whatever the user's locale, so it is read and written here with the form
// named, never through the C library's locale. What users see and type goes
// through the program's own formats (the script engine's FormatRoutines).

#include <QtCore/qcoreapplication.h>

#include <clocale>
#include <string>
#include <string_view>

// Reads a whole text in the machine's form ("-1.5", "2e-3", "+7"); false for
// anything else and for a number beyond the range of a double. A number too
// small for a double reads as zero.
bool readMachineNumber(std::string_view text, double &value);
// The number in exponent form with `decimals` digits after the point, as
// printf's "%.*e" writes it in the C locale: "1.2340e+03".
std::string machineExponentText(double value, int decimals);

// Keeps the C library's LC_NUMERIC at "C" in this process. Qt sets every
// category from the environment when its application object is made, and a
// library that writes machine numbers with printf would then write a decimal
// comma under a Czech locale. Call it in main(), before or after the
// application object: every application object made later keeps it too.
inline void keepMachineNumbersInCForm()
{
    static const bool registered = [] {
        qAddPreRoutine([] { std::setlocale(LC_NUMERIC, "C"); });
        return true;
    }();
    (void)registered;
    std::setlocale(LC_NUMERIC, "C");
}

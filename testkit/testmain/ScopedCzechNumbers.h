#pragma once
// Runs a piece of a test with the C library's numbers in the Czech form
// (LC_NUMERIC cs_CZ.UTF-8: printf and strtod with a decimal comma), as a
// library that set the locale would leave them, and puts "C" back. Conversions
// of the program's own must give the same either way. available() is false
// where the machine lacks the locale: skip the piece then.

#include <clocale>

class ScopedCzechNumbers {
public:
    ScopedCzechNumbers() : m_available(std::setlocale(LC_NUMERIC, "cs_CZ.UTF-8") != nullptr) {}
    ~ScopedCzechNumbers() { std::setlocale(LC_NUMERIC, "C"); }
    ScopedCzechNumbers(const ScopedCzechNumbers &) = delete;
    ScopedCzechNumbers &operator=(const ScopedCzechNumbers &) = delete;
    bool available() const { return m_available; }

private:
    bool m_available;
};

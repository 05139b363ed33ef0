#pragma once
// The program's Czech number and date formats for the length of a test
// (decimal comma, dates as day.month.year, times with a colon).

#include "TScriptFormatSettings.h"

class CzechFormats {
public:
    CzechFormats() : m_saved(TScriptFormatSettings::defaults())
    {
        TScriptFormatSettings::defaults() =
            TScriptFormatSettings::fromLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    }
    ~CzechFormats() { TScriptFormatSettings::defaults() = m_saved; }
    CzechFormats(const CzechFormats &) = delete;
    CzechFormats &operator=(const CzechFormats &) = delete;

private:
    TScriptFormatSettings m_saved;
};

#pragma once
// Which controls of the Tarnik parameter dialog a terminal type uses. The type
// is the settings' type name (any case), read as the driver reads it; a name
// the family does not know has none of the capabilities.
//
// The type indexes with each capability (names in TarnikTerminalType):
//   ID-medium reader head     6 (CRH10)
//   other reader head         7, 8, 9 (DKH10, FRH10, FRU10)
//   no service panel          8, 9 (the fingerprint heads take no commands)
//   switching time window     3, 4, 5, 10, 11, 12, 13, 14
//   clock change              3, 4, 13
//   fingerprint head address  4, 11, 14
//   UniFinger delay           4, 11
//   template quality          8, 9
//   core detection            9
//   fingerprint image         8
//   display (logo and text)   13

#include <QString>

namespace kvorix::editors::tarnik {

struct TarnikTypeCapabilities {
    bool idMediumHead = false;
    bool otherReaderHead = false;
    bool noServicePanel = false;
    bool switchingTimeWindow = false;
    bool clockChange = false;
    bool fingerprintHead = false;
    bool uniFingerDelay = false;
    bool templateQuality = false;
    bool coreDetection = false;
    bool fingerprintImage = false;
    bool display = false;

    static TarnikTypeCapabilities of(const QString &typeName);
};

} // namespace kvorix::editors::tarnik

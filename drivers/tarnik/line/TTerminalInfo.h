#pragma once
// The driver parameters of one Tarnik terminal, read from its parameter text
// and its settings' terminal type: what every other unit of the family reads.
// load() fails with the family's texts; a terminal with bad parameters cannot
// be registered, nor one that the selection on its line could not reach.

#include "TDateTime.h"
#include "TGException.h"

#include <QString>

namespace kvorix::tarnik {

KVORIX_EXCEPTION(TTarnikTerminalAPIException, TGException)

struct TTerminalInfo {
    int typeIndex = 0;
    bool resetConverter = false;
    bool resetOnlyBeforeGenerating = false;
    int converterResetDelay = 0;
    int address = -1;
    int fingerHeadAddress = 1;
    int recordDelay = 100;
    int switchToReceivingDelay = 0;
    int fingerRecordDelay = 100;
    bool suppressPins = false;
    bool master = true;
    QString eventCodes;
    TDateTime unlockTimeFrom = 0;
    TDateTime unlockTimeTo = 0;
    int daysOfWeek = 0;
    int permanentlyClosedRelays = 0;
    TDateTime summerTimeChange = 0;
    TDateTime winterTimeChange = 0;
    bool threadedHistoryWriting = false;
    bool noCommandDelays = true;
    QString logFileName;
    bool keyIsSubstring = false;
    int keyFirstCharacter = 1;
    int keyLength = 20;
    QString keyPrefix;
    int minimalTemplateQuality = 50;
    bool templateCoreDetection = false;
    bool showFingerprintImage = false;
    int infoType = 1;
    int historyCount = 0;

    // Fills the record from the parameter text, the settings' terminal type and
    // controlling terminal code, for the terminal of that identifier.
    void load(const QString &params, const QString &terminalType, const QString &controllingTerminalCode,
              const QString &terminalID);

    // The family's default parameter text (17 lines separated by CR).
    static QString defaultParams();

    // The addresses the selection's two digits reach.
    static constexpr int kMinAddress = 0;
    static constexpr int kMaxAddress = 99;

private:
    // A terminal selected on its line must have an address the selection
    // reaches (a blank one takes the identifier's number, when it is one).
    void checkAddress(const QString &terminalID) const;
};

} // namespace kvorix::tarnik

#pragma once
// What the Tarnik parameter dialog edits, without its window: every parameter
// of a Tarnik terminal, read from the parameter list into the values of the
// dialog's controls and written back in the dialog's fixed order. Every value
// is kept whether its control shows for the terminal's type or not.
//
// Times of day are read leniently ("7:5") and written "hh:nn"; the dates of the
// clock changes must read as the driver reads them ("d.m.yyyy h:nn") and are
// written trimmed, as typed.

#include "ParameterForm.h"
#include "ParameterList.h"

namespace kvorix::editors::tarnik {

// The parameter keys, letter for letter as the driver reads them.
namespace TarnikKey {
inline const QString Address = QStringLiteral("Address");
inline const QString FingerHeadAddress = QStringLiteral("Finger head address");
inline const QString SendRecordDelay = QStringLiteral("Send record delay");
inline const QString SendToFingerRecordDelay = QStringLiteral("Send to finger record delay");
inline const QString ResetTcpConverter = QStringLiteral("Reset tcp converter");
inline const QString ResetOnlyBeforeGenerating = QStringLiteral("Reset only before generating");
inline const QString SwitchToReceivingDelay = QStringLiteral("Switch to receiving delay");
inline const QString NoCommandDelays = QStringLiteral("No command delays");
inline const QString DelayAfterConverterReset = QStringLiteral("Delay after converter reset");
inline const QString EventCodes = QStringLiteral("Event codes");
inline const QString UnlockTimeFrom = QStringLiteral("Unlock time from");
inline const QString UnlockTimeTo = QStringLiteral("Unlock time to");
inline const QString DaysOfWeek = QStringLiteral("Days of week");
inline const QString PermanentlyClosedRelays = QStringLiteral("Permanently closed relays");
inline const QString SummerTimeChange = QStringLiteral("Summer time change date time");
inline const QString WinterTimeChange = QStringLiteral("Winter time change date time");
inline const QString ThreadedHistoryWriting = QStringLiteral("Threaded history writing");
inline const QString SuppressPins = QStringLiteral("Suppress pins");
inline const QString LogFile = QStringLiteral("Log file");
inline const QString IdMediumIsSubstring = QStringLiteral("ID medium is substring of key");
inline const QString IdMediumFirstCharacter = QStringLiteral("First charecter index of ID medium");
inline const QString IdMediumLength = QStringLiteral("Number of characters of ID medium");
inline const QString IdMediumPrefix = QStringLiteral("Add prefix to ID medium");
inline const QString MinimalTemplateQuality = QStringLiteral("Minimal template quality");
inline const QString TemplateCoreDetection = QStringLiteral("Template core detection");
inline const QString ShowFingerPrintImage = QStringLiteral("Show finger print image");
} // namespace TarnikKey

class TarnikParameterForm : public ParameterForm {
public:
    // The flag key of a weekday box, 0 Monday ... 6 Sunday.
    static QString dayKey(int day);

    void load(const ParameterList &params);
    // Stops at the first value that cannot be written (ParameterFieldError).
    ParameterList store() const;

    // A terminal selected on its line needs an address the selection reaches
    // (0 to 99); a reader head has none. The dialog sets it by the terminal's
    // type; off, a blank address is left out and any number written.
    void setAddressRequired(bool required) { m_addressRequired = required; }

private:
    bool m_addressRequired = false;
};

} // namespace kvorix::editors::tarnik

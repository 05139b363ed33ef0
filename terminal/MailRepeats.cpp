#include "MailRepeats.h"

TMailRecordFate judgeMailRecord(const TMailOrigin &origin, const std::optional<QString> &takenBy, bool mayBeStored)
{
    if (!origin.any() || !takenBy)
        return TMailRecordFate::New;
    // Only this host's own transaction can have noted the line of this very mail
    // and stored the record with it.
    if (mayBeStored && *takenBy == origin.mail)
        return TMailRecordFate::StoredBefore;
    return TMailRecordFate::Repeat;
}

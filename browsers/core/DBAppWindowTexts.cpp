/*
 * Puts a plain explanation before the message of a database error that reports a key violation;
 * other errors keep their own text.
 */
#include "DBAppWindowTexts.h"

#include "DatabaseErrors.h"
#include "TDbTypes.h"

QString explainedErrorMessage(const TGException &error)
{
    if (dynamic_cast<const EDatabaseError *>(&error) && isKeyViolation(error.message()))
        return QStringLiteral("Záznam se stejným kódem již v tabulce existuje!\r\n\r\n") + error.message();
    return error.message();
}

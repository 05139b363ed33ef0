/*
 * Reads and writes the values of one database entry in the configuration, and hides or restores
 * passwords in connection strings. Reading turns a missing entry or a failure into an empty
 * string, while writing needs an existing entry and lets errors through. The two free functions
 * form a pair: a string masked for editing goes through the second one, together with the
 * original, before it is stored.
 */
#include "TDatabaseConnectionParameters.h"

#include "AnsiCodePage.h"
#include "GStrUtil.h"
#include "TConnectionString.h"
#include "TGConfigurationContainer.h"

namespace {

const QString kConnectionStr = QStringLiteral("ConnectionStr");
const QString kConnectionString = QStringLiteral("ConnectionString");
const QString kPath = QStringLiteral("MDBDatabasePath");
const QString kCreated = QStringLiteral("creationDateTime");

} // namespace

QString TDatabaseConnectionParameters::getConnectionString() const
{
    try {
        if (!m_entry)
            return QString();
        // The current key wins over the older one, so an older value left in the entry has no
        // effect once a new string is stored.
        if (const TGConfigurationContainer *scrambled = m_entry->currentFindElement(kConnectionStr))
            return UnscrambleStr(scrambled->binaryValue());
        if (const TGConfigurationContainer *older = m_entry->currentFindElement(kConnectionString)) {
            if (older->isBinaryObject())
                return fromAnsi(UnscrambleAnsiStr(older->binaryValue()));
            return older->readAsString();
        }
    } catch (const TGException &) {
    }
    return QString();
}

// Writes only the current key, and leaves an older one in place. The entry must not be null, and
// the same holds for the other setters.
void TDatabaseConnectionParameters::setConnectionString(const QString &text)
{
    m_entry->currentSetBinaryObject(kConnectionStr, ScrambleStr(text), true);
}

QString TDatabaseConnectionParameters::getMDBDatabasePath() const
{
    try {
        return m_entry ? m_entry->currentGetStringDefault(kPath, QString()) : QString();
    } catch (const TGException &) {
        return QString();
    }
}

void TDatabaseConnectionParameters::setMDBDatabasePath(const QString &path)
{
    m_entry->currentSetStringDefault(kPath, path, QString());
}

void TDatabaseConnectionParameters::setCreationDateTime(TDateTime time)
{
    m_entry->currentSetDateTime(kCreated, time, true);
}

QString maskedConnectionString(const QString &connectionString)
{
    TConnectionString parsed(connectionString);
    // Empty passwords are not masked, so the reader can see that none is set.
    for (const QString &key : parsed.keys())
        if (TConnectionString::isPasswordKey(key) && !parsed.value(key).isEmpty())
            parsed.setValue(key, kMaskedPassword);
    return parsed.toString();
}

QString unmaskedConnectionString(const QString &edited, const QString &original)
{
    TConnectionString parsed(edited);
    const TConnectionString before(original);
    // Only a value still equal to the mask is replaced. If the original has "abc", an untouched
    // "********" becomes "abc" again, while a typed "xyz" stays.
    for (const QString &key : parsed.keys())
        if (TConnectionString::isPasswordKey(key) && parsed.value(key) == kMaskedPassword)
            parsed.setValue(key, before.value(key));
    return parsed.toString();
}

// Persons and fingerprint templates to a Tarnik terminal, in passes by info
// type: 0 user records, 1 and 2 extended records (PIN, balance, masks, plans),
// 3 templates to the fingerprint module.
//
// Keys: types 4, 11 and 14 take keys of exactly 5 characters (padded with "0"
// to 16); every other type takes keys of exactly 16 characters. A person with
// another key is left out of the transfer, the transfer is closed properly
// all the same, and the persons left out are reported when the communication
// ends, after the rest of the upload. A transfer begins with its first record
// that goes out: a list whose every person is left out changes nothing.

#include "TTarnikTerminalAPI.h"
#include "TTarnikUpload.h"
#include "TarnikRecords.h"
#include "TarnikTerminalType.h"

namespace kvorix::tarnik {

namespace {

bool sendsUsers(int t) { return takesPersons(t); }
bool sendsExtended(int t) { return typeIn(t, {0, 3, 4, 5, 10, 11, 12}); }

UploadTexts userTexts()
{
    return {QStringLiteral("Chyba při zahájení přenosu uživatelů do terminálu: "),
            QStringLiteral("Chyba při přenos uživatelů do terminálu: "),
            QStringLiteral("Chyba při přenosu uživatelů do terminálu: "),
            QStringLiteral("Chyba odesílání kontrolního součtu při přenosu uživatelů do terminálu: "),
            QStringLiteral("Chyba při kontrole počtu záznamů v terminálu při přenosu uživatelů do terminálu: ")};
}

UploadTexts extendedTexts()
{
    return {QStringLiteral("Chyba při zahájení přenosu rozšiřujících dat uživatelů do terminálu: "),
            QStringLiteral("Chyba při přenosu rozšiřujících dat uživatelů do terminálu: "),
            QStringLiteral("Chyba při přenosu přenosu rozšiřujících uživatelů do terminálu: "),
            QStringLiteral("Chyba odesílání kontrolního součtu při přenosu rozšiřujících dat uživatelů do terminálu: "),
            QStringLiteral("Chyba při kontrole počtu záznamů v terminálu při přenosu rozšiřujících informací "
                           "uživatelů do terminálu: ")};
}

QList<int> planNumbers(const QString &list)
{
    QList<int> plans;
    for (const QString &word : list.split(u';', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int plan = word.trimmed().toInt(&ok);
        if (!ok)
            throw TTarnikTerminalAPIException(QStringLiteral("Chybné číslo přístupového plánu: '%1'!").arg(word));
        plans << plan;
    }
    return plans;
}

} // namespace

int TTarnikTerminalAPI::userNumber(const QString &key)
{
    const QString folded = key.toCaseFolded();
    auto found = m_keyNumbers.constFind(folded);
    if (found != m_keyNumbers.constEnd())
        return found.value();
    const int number = static_cast<int>(m_keyNumbers.size()) + 1;
    m_keyNumbers.insert(folded, number);
    return number;
}

void TTarnikTerminalAPI::beginOfUserInfoSending(int infoType, int count)
{
    m_info.infoType = infoType;
    m_skippedPersons.clear();
    m_upload.reset();
    m_beginTransfer = nullptr;
    const int t = typeIndex();
    // A list of nobody empties the terminal at once. The transfer of a list of
    // persons begins with the first record that goes out, so that a list whose
    // every person is left out leaves the terminal's records as they were.
    const auto beginOrDefer = [this, count](std::function<void()> begin) {
        if (count > 0)
            m_beginTransfer = std::move(begin);
        else
            begin();
    };
    if (infoType == 0 && sendsUsers(t)) {
        beginOrDefer([this, t, count] {
            m_link.pause(200);
            m_commands.beginCommand();
            m_commands.SetCounter(usersCounterToSet(t, m_link.firmware()), 0);
            m_usersSent = 0;
            m_link.ResetChecksum();
            m_upload = std::make_unique<TTarnikUpload>(m_commands, m_link, QByteArrayLiteral("$0+"), userTexts());
            if (count > 0)
                m_upload->sendCommand();
        });
    } else if ((infoType == 1 || infoType == 2) && sendsExtended(t)) {
        beginOrDefer([this, count] {
            beginCountedUpload(3, count, QByteArrayLiteral("$3+"), extendedTexts(), m_extendedRecordsSent);
        });
    } else if (infoType == 3 && hasFingerModule(t)) {
        m_link.wait(m_info.fingerRecordDelay);
        m_module.DeleteAllTemplates();
    }
}

void TTarnikTerminalAPI::sendUserInfo(const QString &keyID, const QString &privateNumber, const QString &lastName,
                                      const QString &firstName, const QString &pin, int relayAccessMask, int,
                                      bool fullAccess, const QString &accessPlanList, double saldo, const QString &,
                                      const void *templateBuffer, int templateSize, bool last)
{
    const int infoType = m_info.infoType;
    const int t = typeIndex();
    const QString &fw = m_link.firmware();

    if (infoType == 3) {
        if (!hasFingerModule(t))
            return;
        bool ok = false;
        const uint userID = keyID.trimmed().toUInt(&ok);
        if (!ok)
            throw TTarnikTerminalAPIException(
                QStringLiteral("Chyba při převodu čísla karty \"%1\" na identifikátor uživatele!").arg(keyID));
        if (templateSize > 0 && templateBuffer) {
            m_link.wait(m_info.fingerRecordDelay);
            m_module.AddTemplate(userID, QByteArray(static_cast<const char *>(templateBuffer), templateSize));
        }
        return;
    }
    if (infoType < 0 || infoType > 2)
        return;
    const bool users = infoType == 0;
    if (users ? !sendsUsers(t) : !sendsExtended(t))
        return;
    const UploadTexts texts = users ? userTexts() : extendedTexts();
    // A person the user pass left out gets no extended record: it would go to
    // whoever holds that number in the terminal (named once, with the users).
    if (!users && m_leftOutKeys.contains(keyID.toCaseFolded())) {
        if (last && m_upload)
            m_upload->closeOpenRecord();
        return;
    }

    UserRecord record;
    if (!m_info.suppressPins && !pin.isEmpty()) {
        bool ok = false;
        record.pin = pin.trimmed().toInt(&ok);
        if (!ok) {
            throw TTarnikTerminalAPIException(
                QStringLiteral("Chyba při posílání informací uživatelů. Osoba s o.č.: '%1' má nastavený nečíselný PIN!")
                    .arg(privateNumber));
        }
    }
    record.balance = balanceText(saldo);
    record.number = hasSubTerminals(t) ? privateNumber : QString::number(userNumber(keyID));
    record.lastName = lastName;
    record.firstName = firstName;
    record.fullAccess = fullAccess;
    record.relayMask = relayAccessMask;
    try {
        record.plans = planNumbers(accessPlanList);
    } catch (const TGException &e) {
        m_commands.fail(texts.record, e.message());
    }
    // An empty plan list reads as full access on the terminal: a person
    // without full access and without plans gets no relay instead.
    if (!fullAccess && record.plans.isEmpty())
        record.relayMask = 0;

    QString key = keyID;
    if (users && hasFingerModule(t)) {
        if (key.size() != 5) {
            throw TTarnikTerminalAPIException(
                m_commands.named(texts.closing).chopped(2)
                + QStringLiteral(".\rUživatel: %1 %2 má chybně zadáno číslo identifikačního klíče.\rČíslo "
                                 "identifikačního klíče musí mít velikost 5 znaků!")
                      .arg(firstName, lastName));
        }
        key = key.leftJustified(16, u'0');
    }
    const bool keyInRecord = users || (hasSubTerminals(t) && firmwareAtLeast(fw, "02.30"));
    if (!users && (record.balance.size() != 6 || record.balance[3] != u'.')) {
        throw TTarnikTerminalAPIException(m_commands.named(texts.record).chopped(2)
                                          + QStringLiteral(".\rChybný formát salda!"));
    }
    if (keyInRecord && key.size() != 16) {
        m_skippedPersons << QStringLiteral("%1 %2 (%3)").arg(firstName, lastName, keyID);
        if (users)
            m_leftOutKeys.insert(keyID.toCaseFolded());
        if (last && m_upload)
            m_upload->closeOpenRecord();
        return;
    }
    if (m_beginTransfer)
        std::exchange(m_beginTransfer, nullptr)();
    if (!m_upload || !m_upload->commandSent())
        m_commands.fail(texts.begin);
    record.key = key;

    QByteArray bytes;
    try {
        bytes = users ? userRecordBytes(record, t, fw) : extendedRecordBytes(record, t, fw, settings().ReaderMask);
    } catch (const TGException &e) {
        m_commands.fail(texts.record, e.message());
    }
    m_upload->sendRecord(bytes, last);
    if (users)
        ++m_usersSent;
    else
        ++m_extendedRecordsSent;
}

void TTarnikTerminalAPI::endOfUserInfoSending()
{
    // No record went out: the transfer was never begun.
    m_beginTransfer = nullptr;
    const int infoType = m_info.infoType;
    const int t = typeIndex();
    const bool users = infoType == 0 && sendsUsers(t);
    const bool extended = (infoType == 1 || infoType == 2) && sendsExtended(t);
    if (!(users || extended))
        return;
    const UploadTexts texts = users ? userTexts() : extendedTexts();
    if (m_upload) {
        if (users)
            endCountedUpload(usersCounterToRead(t), m_usersSent);
        else
            endCountedUpload(3, m_extendedRecordsSent);
    }
    // The persons left out are told when the communication ends, once the
    // rest of the upload went out.
    if (!m_skippedPersons.isEmpty()) {
        QString text = m_commands.named(texts.closing).chopped(2) + u'.';
        for (const QString &person : std::as_const(m_skippedPersons))
            text += QStringLiteral("\rUživatel: %1 má chybně zadáno číslo identifikačního klíče.").arg(person);
        text += QStringLiteral("\rČíslo identifikačního klíče musí mít velikost 16 znaků! Uvedení uživatelé nebyli "
                               "do terminálu přeneseni.");
        m_skippedPersons.clear();
        m_leftOutReport << text;
    }
}

} // namespace kvorix::tarnik

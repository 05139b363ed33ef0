#include "TOmbrelTerminalAPI.h"

#include "ControlCharacters.h"

#include "DurableFiles.h"
#include "HistoryLine.h"
#include "MailboxImport.h"
#include "MailboxJournal.h"
#include "MailLineOrigin.h"
#include "OmbrelExchangeLines.h"
#include "PrivateFolder.h"
#include "SystemErrorText.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <utility>
#include <unistd.h>

namespace kvorix::driver::ombrel {

namespace {

// How long the log read's failure of the mailbox stands for the history read:
// the host begins that at once, in the same task.
constexpr qint64 kMailboxFailureStandsMs = 60000;

QString messageOf(const std::exception &e)
{
    if (auto *g = dynamic_cast<const TGException *>(&e))
        return g->message();
    return QString::fromLocal8Bit(e.what());
}

// Runs a step of a sending; its failure becomes the message and its cause.
template <class Step>
void withMessage(const QString &message, Step &&step)
{
    try {
        step();
    } catch (const std::exception &e) {
        throw TOmbrelTerminalAPIException(message + u'\r' + messageOf(e));
    }
}

bool fileExists(const QString &path) { return QFileInfo::exists(path); }

// A line of the import file as the terminal system wrote it: the mailbox
// import adds its message after it (MailLineOrigin.h), also in a file left for
// a terminal switched to a history file since.
QStringView textOf(const HistoryImportFile &lines, int index)
{
    return lineText(lines.line(index));
}

// The indexes of the lines that are no record, with why.
std::map<int, QString> unreadableLines(const HistoryImportFile &lines, const OmbrelParameters &params)
{
    const KeyPart keyPart{params.keyIsPartOfCode, params.keyStart, params.keyLength};
    std::map<int, QString> unreadable;
    for (int i = 0; i < lines.count(); ++i) {
        try {
            parseHistoryLine(textOf(lines, i), keyPart);
        } catch (const std::exception &e) {
            unreadable[i] = messageOf(e);
        }
    }
    return unreadable;
}

} // namespace

TOmbrelTerminalAPI::TOmbrelTerminalAPI(const QString &terminalID, TGConfigurationContainer &settings)
    : TAbstractTerminalAPI(terminalID, settings)
{
}

TOmbrelTerminalAPI::~TOmbrelTerminalAPI() = default;

void TOmbrelTerminalAPI::loadParams(const QString &params) { m_params = OmbrelParameters::read(params); }

QString TOmbrelTerminalAPI::getDeafutParams() { return OmbrelParameters::defaultText(); }

QString TOmbrelTerminalAPI::getParamsEditorLibName() { return QStringLiteral("Ombrel_PE.so"); }

TTerminalWays TOmbrelTerminalAPI::terminalWays(const QString &, const QString &)
{
    // It exchanges files: there is no clock to set.
    TTerminalWays ways;
    ways.setsClock = false;
    return ways;
}

// ---- exchange files -----------------------------------------------------

void TOmbrelTerminalAPI::beginOfOperationsSending(int)
{
    const QString &path = m_params.operationsFile;
    // A file left open by a failed sending goes first, whatever it was.
    m_output.abandon();
    if (path.isEmpty())
        throw TOmbrelTerminalAPIException(QStringLiteral(
            "Není zadaná cesta k souboru do kterého se má vygenerovat seznam operací (parametr: Operace)!"));
    withMessage(QStringLiteral("Chyba při otevření/vytvoření souboru: '%1', pro vygenerování seznamu operací!").arg(path),
                [&] { m_output.create(path); });
}

void TOmbrelTerminalAPI::sendOperation(const QString &operationID, const QString &operationName, int, bool)
{
    withMessage(QStringLiteral("Chyba při zápisu operace do souboru: '%1' !").arg(m_params.operationsFile),
                [&] { m_output.writeLine(operationLine(operationID, operationName)); });
}

void TOmbrelTerminalAPI::endOfOperationsSending()
{
    withMessage(
        QStringLiteral("Chyba při uzavření souboru: '%1', po vygenerování seznamu operací!").arg(m_params.operationsFile),
        [&] { m_output.close(); });
}

void TOmbrelTerminalAPI::beginOfDefaultOperationTimesSending(int)
{
    const QString &path = m_params.defaultTimesFile;
    m_output.abandon();
    if (path.isEmpty())
        throw TOmbrelTerminalAPIException(
            QStringLiteral("Není zadaná cesta k souboru do kterého se má vygenerovat seznam časů implicitních operací "
                           "(parametr: Implicitni casy)!"));
    withMessage(QStringLiteral("Chyba při otevření/vytvoření souboru: '%1', pro vygenerování seznamu časů "
                               "implicitních operací!")
                    .arg(path),
                [&] { m_output.create(path); });
}

void TOmbrelTerminalAPI::sendDefaultOperationTime(const QString &operationID, TDateTime timeFrom, TDateTime, int,
                                                  bool)
{
    withMessage(
        QStringLiteral("Chyba při zápisu času implicitní operace do souboru: '%1' !").arg(m_params.defaultTimesFile),
        [&] { m_output.writeLine(defaultTimeLine(timeFrom, operationID)); });
}

void TOmbrelTerminalAPI::endOfDefaultOperationTimesSending()
{
    withMessage(QStringLiteral("Chyba při uzavření souboru: '%1', po vygenerování seznamu časů implicitních operací!")
                    .arg(m_params.defaultTimesFile),
                [&] { m_output.close(); });
}

bool TOmbrelTerminalAPI::saldoIsSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &templateRequired,
                                          bool &accessPlansRequired, bool &addUsersFromSubterminals)
{
    onlyUsersWithAccAccordingToCurrTime = templateRequired = accessPlansRequired = addUsersFromSubterminals = false;
    return true;
}

void TOmbrelTerminalAPI::beginOfUserInfoSending(int infoType, int)
{
    m_personListKind = infoType;
    m_output.abandon();
    if (infoType != saldoInfoType)
        return;
    const QString &path = m_params.saldoFile;
    withMessage(QStringLiteral("Chyba při otevření/vytvoření souboru: '%1', pro vygenerování salda!").arg(path), [&] {
        if (path.isEmpty())
            throw TOmbrelTerminalAPIException(QStringLiteral(
                "Není zadaná cesta k souboru do kterého se má vygenerovat saldo (parametr: Saldo)!"));
        m_output.create(path);
    });
}

void TOmbrelTerminalAPI::sendUserInfo(const QString &keyID, const QString &, const QString &lastName,
                                      const QString &firstName, const QString &, int, int, bool, const QString &,
                                      double saldo, const QString &, const void *, int, bool)
{
    if (m_personListKind != saldoInfoType)
        return;
    withMessage(QStringLiteral("Chyba při zápisu záznamu salda do souboru: '%1' !").arg(m_params.saldoFile),
                [&] { m_output.writeLine(saldoLine(keyID, lastName, firstName, saldo)); });
}

void TOmbrelTerminalAPI::endOfUserInfoSending()
{
    // Another kind of list opened no file; there is nothing to close.
    if (m_personListKind != saldoInfoType)
        return;
    withMessage(QStringLiteral("Chyba při uzavření souboru: '%1', po vygenerování salda!").arg(m_params.saldoFile),
                [&] { m_output.close(); });
}

// ---- log messages ---------------------------------------------------------

bool TOmbrelTerminalAPI::LOGMessagesSupported() { return m_params.mailboxMode; }

int TOmbrelTerminalAPI::beginLOGMessagesReceiving(bool &threadedWriting)
{
    threadedWriting = false;
    m_logNotices.clear();
    m_logPosition = 0;
    m_importLock.release();
    try {
        m_importPath = importPath();
        m_importLock.acquire(m_importPath);
        // The mailbox is taken in now, so that what it could not take is told
        // in this read; its failures are the history read's to report.
        m_mailboxFailure.reset();
        try {
            importMailbox(m_params, m_importPath, terminalID(), [this] { return stopRequested(); });
        } catch (const TGException &e) {
            m_mailboxFailure = e.message();
            m_mailboxFailedAt.start();
        }
        try {
            setAsideWithNotices();
        } catch (const TGException &) {
        }
        m_logNotices = MailboxNotices(m_importPath).load();
        if (m_logNotices.empty())
            m_importLock.release();
        return static_cast<int>(m_logNotices.size());
    } catch (const std::exception &e) {
        m_importLock.release();
        throw TOmbrelTerminalAPIException(QStringLiteral("Chyba při načítání hlášení terminálu!") + u'\r'
                                          + messageOf(e));
    }
}

bool TOmbrelTerminalAPI::receiveLOGMessage(QString &inTerminalID, QString &description, QString &category,
                                           QString &comment)
{
    if (m_logPosition >= static_cast<int>(m_logNotices.size()))
        return TAbstractTerminalAPI::receiveLOGMessage(inTerminalID, description, category, comment);
    const MailboxNotice &notice = m_logNotices[static_cast<size_t>(m_logPosition++)];
    inTerminalID = terminalID();
    description = notice.description;
    category = QStringLiteral("TERMINAL");
    comment = notice.comment;
    return m_logPosition >= static_cast<int>(m_logNotices.size());
}

void TOmbrelTerminalAPI::endLOGMessagesReceiving()
{
    const int delivered = m_logPosition;
    m_logNotices.clear();
    m_logPosition = 0;
    if (delivered == 0) {
        m_importLock.release();
        return;
    }
    try {
        MailboxNotices(m_importPath).removeFirst(delivered);
    } catch (const std::exception &e) {
        m_importLock.release();
        throw TOmbrelTerminalAPIException(QStringLiteral("Chyba při načítání hlášení terminálu!") + u'\r'
                                          + messageOf(e));
    }
    m_importLock.release();
}

// ---- history --------------------------------------------------------------

QString TOmbrelTerminalAPI::importPath() const
{
    return privateFolder() + QStringLiteral("/_IMP_") + fileNameText(terminalID()) + QStringLiteral(".Kyl");
}

int TOmbrelTerminalAPI::beginHistoryReceiving(bool &threadedWriting)
{
    threadedWriting = false;
    m_position = 0;
    m_loaded = false;
    m_lines.clear();
    m_records.clear();
    m_unreadable.clear();
    m_importLock.release();
    try {
        m_importPath = importPath();
        m_importLock.acquire(m_importPath);
        if (m_params.mailboxMode) {
            // The log read that began this read found the mailbox failing: it
            // is not waited for again (the next read tries it anew).
            const std::optional<QString> failedBefore = std::exchange(m_mailboxFailure, std::nullopt);
            if (failedBefore && m_mailboxFailedAt.elapsed() < kMailboxFailureStandsMs)
                throw TOmbrelTerminalAPIException(*failedBefore);
            importMailbox(m_params, m_importPath, terminalID(), [this] { return stopRequested(); });
            // A line that came after the log read is told by the next one: this
            // read meets the records alone and is confirmed whole, so no record
            // of it is delivered again.
            setAsideWithNotices();
        } else {
            // An import from the mailbox that died is undone before the file is read.
            MailboxJournal(m_importPath).recover();
            const QString &history = m_params.historyFile;
            if (history.isEmpty())
                throw TOmbrelTerminalAPIException(QStringLiteral(
                    "Není zadaná cesta k souboru ze kterého se načítá historie operací (parametr: Historie)!"));
            // An import file left by a read that broke off goes first; the
            // history file waits for the next read.
            if (!fileExists(m_importPath)) {
                if (!fileExists(history)) {
                    if (m_params.reportMissingHistory)
                        throw TOmbrelTerminalAPIException(
                            QStringLiteral("Zadaný soubor: '%1', pro načítání historie operací neexistuje!").arg(history));
                    return 0;
                }
                // A folder or a device would be moved away from its place.
                if (!QFileInfo(history).isFile())
                    throw TOmbrelTerminalAPIException(
                        QStringLiteral("Zadaný soubor: '%1', pro načítání historie operací není soubor!").arg(history));
                try {
                    moveFile(history, m_importPath);
                } catch (const TGException &) {
                    throw TOmbrelTerminalAPIException(
                        QStringLiteral("Chyba při přejmenování souboru: '%1' na soubor: '%2' !").arg(history, m_importPath));
                }
            }
        }
        if (!fileExists(m_importPath))
            return 0;
        m_lines.load(m_importPath);
        readLines();
        m_loaded = true;
        return m_lines.count();
    } catch (const std::exception &e) {
        // The host ends no read that did not begin: nothing stays held.
        m_lines.clear();
        m_loaded = false;
        m_importLock.release();
        throw TOmbrelTerminalAPIException(QStringLiteral("Chyba při zahájení načítání dat z terminálu!") + u'\r'
                                          + messageOf(e));
    }
}

bool TOmbrelTerminalAPI::receiveOfHistoryRecord(QString &inTerminalID, QString &keyID, QString &operationID,
                                                TDateTime *timeStamp, bool &afterErrorCanContinue)
{
    afterErrorCanContinue = false;
    if (!m_loaded)
        throw TOmbrelTerminalAPIException(QStringLiteral(
            "Chyba při načítání záznamu historie operací. Nebyla volána funkce: beginHistoryReceiving!"));
    if (m_position >= m_lines.count())
        throw TOmbrelTerminalAPIException(
            QStringLiteral("Chyba při načítání záznamu historie operací. Všechny záznamy již byly přečteny!"));

    // A line that fails is not read again.
    const int index = m_position++;
    m_deliveredOrigin = {};
    const bool last = index >= m_lines.count() - 1;
    const auto unreadable = m_unreadable.find(index);
    if (unreadable != m_unreadable.end()) {
        afterErrorCanContinue = !last;
        throw TOmbrelTerminalAPIException(QStringLiteral("Chyba při čtení záznamu historie z terminálu!") + u'\r'
                                          + unreadable->second);
    }
    const HistoryRecord &record = m_records[static_cast<size_t>(index)];
    m_deliveredOrigin = lineOrigin(m_lines.line(index));
    inTerminalID = record.terminalID;
    keyID = record.keyID;
    operationID = record.operationID;
    if (timeStamp)
        *timeStamp = record.timeStamp;
    return last;
}

void TOmbrelTerminalAPI::historyRecordOrigin(QString &mail, int &copy)
{
    mail = m_deliveredOrigin.mail;
    copy = m_deliveredOrigin.copy;
}

QString TOmbrelTerminalAPI::asidePath() const
{
    return importPath() + QStringLiteral(".odmitnute.txt");
}

QString TOmbrelTerminalAPI::unreadableText(const HistoryImportFile &lines, int index, const QString &cause) const
{
    return QStringLiteral("%1\rŘádek %2 souboru '%3': '%4'\rŘádek je odložen do souboru '%5'; ostatní řádky se "
                          "načítají dál.")
        .arg(cause)
        .arg(index + 1)
        .arg(m_importPath, withVisibleControls(textOf(lines, index).toString()), asidePath());
}

void TOmbrelTerminalAPI::readLines()
{
    const KeyPart keyPart{m_params.keyIsPartOfCode, m_params.keyStart, m_params.keyLength};
    m_records.assign(static_cast<size_t>(m_lines.count()), HistoryRecord{});
    std::vector<int> unreadable;
    for (const auto &[index, cause] : unreadableLines(m_lines, m_params)) {
        unreadable.push_back(index);
        m_unreadable[index] = unreadableText(m_lines, index, cause);
    }
    for (int i = 0; i < m_lines.count(); ++i) {
        if (!m_unreadable.count(i))
            m_records[static_cast<size_t>(i)] = parseHistoryLine(textOf(m_lines, i), keyPart);
    }
    // Set aside before any record is delivered: later reads do not meet them again.
    withMessage(QStringLiteral("Chyba při odkládání nečitelných řádků do souboru: '%1' !").arg(asidePath()),
                [&] { m_lines.setAside(unreadable, asidePath()); });
}

void TOmbrelTerminalAPI::setAsideWithNotices()
{
    if (!fileExists(m_importPath))
        return;
    HistoryImportFile lines;
    lines.load(m_importPath);
    const std::map<int, QString> unreadable = unreadableLines(lines, m_params);
    if (unreadable.empty())
        return;
    // Told before they leave the import file: an import broken off between
    // the two tells them again rather than not at all.
    MailboxNotices notices(m_importPath);
    std::vector<int> indexes;
    for (const auto &[index, cause] : unreadable) {
        indexes.push_back(index);
        const QString text = textOf(lines, index).toString();
        notices.add({MailboxJournal::hashOf(QStringLiteral("%1:%2").arg(index).arg(text).toUtf8()),
                     QStringLiteral("Řádek historie nelze přečíst jako záznam, je odložen."),
                     QStringLiteral("Terminál: %1.\r").arg(terminalID()) + unreadableText(lines, index, cause)});
    }
    withMessage(QStringLiteral("Chyba při odkládání nečitelných řádků do souboru: '%1' !").arg(asidePath()),
                [&] { lines.setAside(indexes, asidePath()); });
}

void TOmbrelTerminalAPI::endHistoryReceiving()
{
    const bool loaded = m_loaded;
    const int delivered = m_position;
    const int total = m_lines.count();
    m_position = 0;
    m_loaded = false;
    struct Unlock {
        ImportLock &lock;
        HistoryImportFile &lines;
        ~Unlock()
        {
            lines.clear();
            lock.release();
        }
    } unlock{m_importLock, m_lines};
    if (!loaded)
        return;

    if (delivered >= total) {
        if (::unlink(QFile::encodeName(m_importPath).constData()) != 0)
            throw TOmbrelTerminalAPIException(QStringLiteral("Chyba při rušení souboru souboru: '%1' !").arg(m_importPath)
                                              + u'\r' + getSystemErrorMessage(errno));
        return;
    }
    // The read broke off: the lines not delivered stay for the next read, and
    // with them the last one delivered, which the host may not have stored.
    if (delivered <= 1)
        return;
    withMessage(QStringLiteral("Chyba při zápisu nenačtených záznamů do souboru: '%1' !").arg(m_importPath),
                [&] { m_lines.keepFrom(delivered - 1); });
}

} // namespace kvorix::driver::ombrel

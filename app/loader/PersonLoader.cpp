#include "PersonLoader.h"

#include "TAbstractProgress.h"
#include "TConnection.h"
#include "TConnectionString.h"
#include "THistoryReception.h"
#include "GTranslate.h"
#include "TOperationIDMappingList.h"
#include "TTerminalDriverInterface.h"
#include "TTerminalLease.h"
#include "TTerminalSettings.h"
#include "TTerminalSettingsList.h"

#include <QThread>

QString TPersonNumber::text() const
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

TPersonNumber parsePersonNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw EPersonLoaderError(QStringLiteral("Není zadáno počáteční číselné označení Osoby!"));
    bool ok = trimmed.size() <= 18;
    for (QChar c : trimmed)
        ok = ok && c >= u'0' && c <= u'9';
    if (!ok)
        throw EPersonLoaderError(QStringLiteral("Chybně zadáno počáteční číselné označení Osoby!"));
    return {trimmed.toLongLong(), int(trimmed.size())};
}

void TPersonLoader::createPerson(const QString &number, const QString &cardCode, const QDate &start)
{
    TPersonEntry entry;
    entry.rc = entry.jmeno = entry.prijmeni = number;
    entry.datumNastupu = start;
    entry.kodKarty = cardCode.trimmed();
    try {
        if (entry.kodKarty.isEmpty())
            throw EPersonError(QStringLiteral("Kód ID média je prázdný."));
        m_store.save(entry, QString(), start);
    } catch (const TGException &e) {
        throw EPersonLoaderError(QStringLiteral("Chyba při vkládání osoby do databáze") + u'\r' + e.message());
    }
}

THistoryLoadResult loadPersonsFromHistory(const TTerminalSettings &terminal, TPersonLoader &loader, TPersonNumber first,
                                          const QDate &start, TAbstractProgress &progress)
{
    if (terminal.Driver.trimmed().isEmpty())
        throw EPersonLoaderError(QStringLiteral("Terminál s kódem: \"%1\" nemá nastavený driver!").arg(terminal.ID));
    TConnection &connection = loader.sql().connection();
    const TTerminalSettingsList terminals(connection);
    const TOperationIDMappingList operations(connection);
    // No other copy of the program (the unattended reader) reads the terminal meanwhile.
    const TTerminalLease lease(connection, terminal.ID, gtr("Kvorix, načítání osob z terminálu"));
    // The punches go where the history read puts them, through its spool.
    THistoryReception reception(connection, terminal, terminals, operations,
                                terminalDefaultOperation(connection, terminal.ID));
    THistoryLoadResult result;
    auto driver = TTerminalDriverInterface::Create(terminal.Driver, terminal.UseRB, terminal.LCode, terminal.RBHost,
                                                   terminal.RBPort, nullptr,
                                                   TTerminalDriverInterface::brokerTimeoutMs(terminal.Params));
    const int handle = driver->registerTerminalSettings(terminal);
    // A "Storno" pressed while the terminal is being waited for stops the
    // read before its next record.
    bool stopAsked = false;
    driver->setWaitingHandler([&progress, &stopAsked] {
        if (progress.StepOneBar(0, 0))
            stopAsked = true;
    });
    bool communicating = false;
    try {
        progress.SetBarPosition(0);
        progress.SetDetailLabelCaption(QStringLiteral("Zjišťování počtu záznamů...") + QStringLiteral(" ..."));
        progress.Show();
        reception.replayLeftOver();
        driver->beginCommunication(handle, 1, connectionStringForDisplay(connection.connectionString()));
        communicating = true;
        bool threadedWriting = false;
        const int count = driver->beginHistoryReceiving(handle, threadedWriting);
        // Confirmed to the terminal only when every record was read and committed.
        bool whole = count == 0;
        std::exception_ptr broken;
        if (count > 0) {
            progress.SetDetailLabelCaption(QStringLiteral("Načítání osoby z terminálu") + QStringLiteral("..."));
            progress.SetMaxValue(count);
            reception.start(threadedWriting);
            TPersonNumber number = first;
            bool failed = false;
            try {
                for (int i = 0; i < count; ++i) {
                    if (stopAsked) {
                        result.cancelled = true;
                        break;
                    }
                    THistoryRecord record;
                    bool canContinue = true;
                    bool last = false;
                    bool receiveFailed = false;
                    bool known = false;
                    QString failure;
                    try {
                        last = driver->receiveOfHistoryRecord(handle, record, canContinue);
                    } catch (const TGException &e) {
                        failure = e.message();
                        receiveFailed = failed = true;
                    }
                    if (!receiveFailed) {
                        // The person first, so that the punch is stored as theirs.
                        try {
                            if (loader.cardHeld(record.keyID)) {
                                ++result.known;
                                known = true;
                            } else {
                                loader.createPerson(number.text(), record.keyID, start);
                                ++result.created;
                            }
                        } catch (const TGException &e) {
                            failure = e.message();
                        }
                        reception.take(record);
                    }
                    if (!failure.isEmpty()) {
                        result.errors << QString() << failure
                                      << QStringLiteral("ID Osoby") + QStringLiteral(": ") + number.text()
                                      << QStringLiteral("Kód ID Média") + QStringLiteral(": ") + record.keyID;
                        if (receiveFailed && !canContinue)
                            break;
                    }
                    if (!known)
                        number = number.next();
                    if (progress.Step(1)) {
                        result.cancelled = true;
                        break;
                    }
                    if (last) {
                        whole = !failed;
                        break;
                    }
                }
            } catch (...) {
                broken = std::current_exception();
            }
        }
        const THistoryReception::TOutcome outcome = reception.finish();
        result.errors << reception.errors() << reception.notices();
        if (broken)
            std::rethrow_exception(broken);
        progress.SetDetailLabelCaption(QStringLiteral("Ukončení kommunikace s terminálem..."));
        if (whole && outcome.allCommitted) {
            driver->endHistoryReceiving(handle);
            reception.confirmed();
        }
        communicating = false;
        driver->endCommunication(handle);
    } catch (...) {
        if (communicating) {
            try {
                driver->endCommunication(handle);
            } catch (...) {
            }
        }
        driver->unRegisterTerminal(handle);
        throw;
    }
    driver->unRegisterTerminal(handle);
    return result;
}

TCardByCardLoading::TOutcome TCardByCardLoading::handle(const QString &code, const QString &numberText,
                                                        const QDate &start)
{
    TOutcome outcome;
    outcome.nextNumber = numberText;
    const QString card = code.trimmed();
    if (card.isEmpty() || card == m_lastCode)
        return outcome;
    const QString number = numberText.trimmed();
    if (number.isEmpty()) {
        outcome.kind = TOutcome::InputError;
        outcome.message = QStringLiteral("Chybné ID osoby!");
        return outcome;
    }
    if (!start.isValid()) {
        outcome.kind = TOutcome::InputError;
        outcome.message = QStringLiteral("Chybné datum počátku evidence!");
        return outcome;
    }
    m_lastCode = card;
    try {
        m_loader.createPerson(number, card, start);
    } catch (const TGException &e) {
        outcome.kind = TOutcome::Failed;
        outcome.message = QStringLiteral("Chyba při vložení Osoby do databáze! ") + e.message();
        return outcome;
    }
    outcome.kind = TOutcome::Created;
    try {
        outcome.nextNumber = parsePersonNumber(number).next().text();
    } catch (const EPersonLoaderError &) {
        // A number that is not an integer stays as it is.
    }
    return outcome;
}

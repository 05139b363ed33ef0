#pragma once
// The terminal class of the Ombrel library. Ombrel terminals have no line to
// the computer: the terminal system and the computer exchange text files. The
// class writes the operations, the default operation times and the balances
// into files at the paths of the driver parameters, and reads the history from
// a file or from attachments of messages in a POP3 mailbox, through an import
// file in the user's private folder that is deleted only once every line of it
// has been delivered to the host. A line that cannot be read as a record is
// set aside into a file beside it when the read begins and reported, with its
// file, number and text, when its turn comes; the other lines are read on.
// In mailbox mode the log read takes the mailbox in and sets such lines aside
// already, telling them as log messages, so that a read of the history meets
// records alone and is confirmed whole.

#include "HistoryImportFile.h"
#include "HistoryLine.h"
#include "ImportLock.h"
#include "MailLineOrigin.h"
#include "MailboxNotices.h"
#include "OmbrelParameters.h"
#include "OutputTextFile.h"
#include "TAbstractTerminalAPI.h"

#include <QElapsedTimer>

#include <map>
#include <optional>
#include <vector>

namespace kvorix::driver::ombrel {

class TOmbrelTerminalAPI : public TAbstractTerminalAPI {
public:
    TOmbrelTerminalAPI(const QString &terminalID, TGConfigurationContainer &settings);
    ~TOmbrelTerminalAPI() override;

    void loadParams(const QString &params) override;
    const OmbrelParameters &parameters() const { return m_params; }

    static QString getDeafutParams();
    static QString getParamsEditorLibName();
    static TTerminalWays terminalWays(const QString &typeCode, const QString &params);

    bool operationsAreSupported() override { return true; }
    void beginOfOperationsSending(int count) override;
    void sendOperation(const QString &operationID, const QString &operationName, int unlock, bool last) override;
    void endOfOperationsSending() override;

    bool defaultOperationTimesAreSupported() override { return true; }
    void beginOfDefaultOperationTimesSending(int count) override;
    void sendDefaultOperationTime(const QString &operationID, TDateTime timeFrom, TDateTime timeTo, int relayMask,
                                  bool last) override;
    void endOfDefaultOperationTimesSending() override;

    bool saldoIsSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &templateRequired,
                          bool &accessPlansRequired, bool &addUsersFromSubterminals) override;
    void beginOfUserInfoSending(int infoType, int count) override;
    void sendUserInfo(const QString &keyID, const QString &privateNumber, const QString &lastName,
                      const QString &firstName, const QString &pin, int relayAccessMask, int relayFullAccessMask,
                      bool fullAccess, const QString &accessPlanList, double saldo, const QString &extendedSaldo,
                      const void *templateBuffer, int templateSize, bool last) override;
    void endOfUserInfoSending() override;

    // In mailbox mode the log tells of messages the import left on the server.
    bool LOGMessagesSupported() override;
    int beginLOGMessagesReceiving(bool &threadedWriting) override;
    bool receiveLOGMessage(QString &inTerminalID, QString &description, QString &category,
                           QString &comment) override;
    void endLOGMessagesReceiving() override;

    bool historyReceivingSupported() override { return true; }
    // The import file is read again whole until a read is confirmed.
    THistoryRedelivery historyRedelivery() override { return THistoryRedelivery::WholeTransfer; }
    int beginHistoryReceiving(bool &threadedWriting) override;
    bool receiveOfHistoryRecord(QString &inTerminalID, QString &keyID, QString &operationID, TDateTime *timeStamp,
                                bool &afterErrorCanContinue) override;
    void endHistoryReceiving() override;
    // The message the record delivered last came in (mailbox mode).
    void historyRecordOrigin(QString &mail, int &copy) override;

    // The import file of this terminal in the private folder.
    QString importPath() const;
    // Beside it: the lines of the import file that could not be read as
    // records, set aside when a read begins, so that no later read meets them.
    QString asidePath() const;

private:
    // The kind of person list being sent; 2 is the balances.
    static constexpr int saldoInfoType = 2;

    OmbrelParameters m_params;
    OutputTextFile m_output;
    int m_personListKind = 0;

    // The read in progress.
    QString m_importPath;
    ImportLock m_importLock;
    HistoryImportFile m_lines;
    // The records of its lines; the message of each line that is none.
    std::vector<HistoryRecord> m_records;
    std::map<int, QString> m_unreadable;
    int m_position = 0;
    bool m_loaded = false;
    LineOrigin m_deliveredOrigin;
    // Reads the lines into records and sets aside those that are none; each
    // is reported when its turn comes.
    void readLines();
    // The lines of the import file that are no record, set aside at once and
    // told as log messages: the read of the history then meets only records,
    // and the host confirms it whole (in mailbox mode, whose log read takes
    // the mailbox in first).
    void setAsideWithNotices();
    QString unreadableText(const HistoryImportFile &lines, int index, const QString &cause) const;

    // The log read in progress.
    std::vector<MailboxNotice> m_logNotices;
    int m_logPosition = 0;
    // The mailbox's failure in the log read, which stands for the history read
    // the host runs right after it: a server that stalls or is down is waited
    // for once a read, not once for each half of it.
    std::optional<QString> m_mailboxFailure;
    QElapsedTimer m_mailboxFailedAt;
};

} // namespace kvorix::driver::ombrel

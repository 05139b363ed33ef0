#pragma once
// The terminal object of the Tarnik driver library: one terminal (or reader
// head) behind a handle, speaking the Tarnik line protocol through its link.
// Its operations are spread over units by topic: communication, tests and
// settings here, history in TarnikHistoryReading.cpp, persons and templates
// in TarnikUserUpload.cpp, template and key reading in TarnikTemplateReading.cpp.
//
// Communications are bit sets of reasons: 1 read history, 4 read before an
// upload (5 = both), 2 upload settings, 8 connection test, 16 read keys,
// 32 date and time.

#include "DriverWindows.h"
#include "LineChannel.h"
#include "LineClock.h"
#include "TAbstractTerminalAPI.h"
#include "TFingerprintModule.h"
#include "TTarnikCommands.h"
#include "TTarnikLink.h"
#include "TTerminalInfo.h"
#include "TarnikRecords.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <functional>
#include <memory>
#include <vector>
#include <optional>

namespace kvorix::tarnik {

// How a terminal object reaches the world; tests put in their own.
struct LineEnvironment {
    // The protocol's pauses; the library's default clock when null.
    LineClock *clock = nullptr;
    // The line of a communication (settings, communication type); a serial
    // port or a TCP client when not set.
    std::function<std::unique_ptr<LineChannel>(const driver::TTerminalSettings &, int)> openChannel;
    // drivers/SuppLib/ with its trailing "/"; beside the driver library when empty.
    QString supportFolder;
    // The windows plug-in; Windows/Tarnik_Windows.so beside the driver library when empty.
    QString windowsPlugin;
};

class TTarnikTerminalAPI final : public driver::TAbstractTerminalAPI {
public:
    TTarnikTerminalAPI(const QString &terminalID, TGConfigurationContainer &settings);
    TTarnikTerminalAPI(const QString &terminalID, TGConfigurationContainer &settings, LineEnvironment environment);
    ~TTarnikTerminalAPI() override;

    void loadParams(const QString &params) override;

    static QString getDeafutParams();
    static QString getSupportedTypeCodeList();
    static QString getSupportedCommTypes(const QString &typeCode);
    static QString getSupportedCommParams(const QString &typeCode, int commType);
    static QString getParamsEditorLibName();
    static driver::TTerminalWays terminalWays(const QString &typeCode, const QString &params);

    void beginCommunication(int reason, const QString &connectionString) override;
    void endCommunication() override;
    void testOfConnection(QString &result) override;
    bool infoTest(QString &firmware, QString &serialNumber, QString &address, int &operations, int &users,
                  int &extendedRecords, int &historyRecords) override;
    void readCurrentKeyID(int timeoutMS, bool showSplash, QString &keyID) override;
    bool readCurrentKeyIDSupported() override;
    void readCurrentTemplate(void *templateBuffer, std::int32_t *templateSize) override;
    void sendCurrentDateTime(TDateTime dateTime) override;
    void sendTerminalSetting(const QString &name) override;
    bool operationsAreSupported() override;
    void beginOfOperationsSending(int count) override;
    void sendOperation(const QString &operationID, const QString &operationName, int unlock, bool last) override;
    void endOfOperationsSending() override;
    bool defaultOperationTimesAreSupported() override;
    void beginOfDefaultOperationTimesSending(int count) override;
    void sendDefaultOperationTime(const QString &operationID, TDateTime timeFrom, TDateTime timeTo, int relayMask,
                                  bool last) override;
    void endOfDefaultOperationTimesSending() override;
    bool userInformaitonsAreSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &saldoRequired,
                                      bool &templateRequired, bool &accessPlansRequired,
                                      bool &addUsersFromSubterminals) override;
    bool unlockRestrictionInformaitonsAreSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &saldoRequired,
                                                   bool &templateRequired, bool &accessPlansRequired,
                                                   bool &addUsersFromSubterminals) override;
    bool templatesAreSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &saldoRequired,
                               bool &accessPlansRequired, bool &addUsersFromSubterminals) override;
    void beginOfUserInfoSending(int infoType, int count) override;
    void sendUserInfo(const QString &keyID, const QString &privateNumber, const QString &lastName,
                      const QString &firstName, const QString &pin, int relayAccessMask, int relayFullAccessMask,
                      bool fullAccess, const QString &accessPlanList, double saldo, const QString &extendedSaldo,
                      const void *templateBuffer, int templateSize, bool last) override;
    void endOfUserInfoSending() override;
    void beginOfAccessPlansSending(int count) override;
    void sendAccessPlan(int index, TDateTime timeFrom, TDateTime timeTo, int weekDayMask, int readerMask,
                        bool last) override;
    void endOfAccessPlansSending() override;
    bool historyReceivingSupported() override;
    // A counter or a ring terminal gives the whole transfer since the last
    // confirmation again.
    driver::THistoryRedelivery historyRedelivery() override { return driver::THistoryRedelivery::WholeTransfer; }
    int beginHistoryReceiving(bool &threadedWriting) override;
    bool receiveOfHistoryRecord(QString &inTerminalID, QString &keyID, QString &operationID, TDateTime *timeStamp,
                                bool &afterErrorCanContinue) override;
    void endHistoryReceiving() override;
    // The records of a transfer that could not be decoded, told as log
    // messages; the transfer is confirmed only once the host has them.
    bool LOGMessagesSupported() override;
    int beginLOGMessagesReceiving(bool &threadedWriting) override;
    bool receiveLOGMessage(QString &inTerminalID, QString &description, QString &category, QString &comment) override;
    void endLOGMessagesReceiving() override;

    const TTerminalInfo &info() const { return m_info; }
    TTarnikLink &link() { return m_link; }

private:
    int typeIndex() const { return m_info.typeIndex; }
    // A terminal of type 10 or 11 that has a controlling terminal.
    bool isSubTerminal() const;
    std::unique_ptr<LineChannel> openChannel();
    QString supportFolder() const;
    void restoreFreeScan();
    // Template scan at the module (splash, optional image, quality check).
    void scanTemplateAtModule(std::uint8_t *buffer, std::int32_t *size);
    void readTemplateFromComputerReader(std::uint8_t *buffer, std::int32_t *size);
    QString readContactlessKey(int timeoutMS, bool showSplash);
    QString readDallasKey(bool showSplash);
    // The user number of a key: its position in the key list, from 1.
    int userNumber(const QString &key);
    QString historyTerminalOf(int operation) const;
    // An upload whose count the terminal keeps in that counter.
    void beginCountedUpload(int counterId, int count, const QByteArray &parameter, const struct UploadTexts &texts,
                            int &sent);
    void endCountedUpload(int counterId, int sent);
    void closeLogFile();
    void resetHistoryTransfer();
    // Reads the records of the transfer up to the last and proves them by the check byte.
    void readHistoryTransfer();
    // Decodes the proved transfer: the records for the host, and each that
    // does not decode kept aside whole for the log.
    void decodeHistoryTransfer();

    LineEnvironment m_environment;
    TTerminalInfo m_info;
    TTarnikLink m_link;
    TTarnikCommands m_commands;
    TFingerprintModule m_module;
    DriverWindows m_windows;
    bool m_freeScanTurnedOff = false;

    // Uploads in progress.
    std::unique_ptr<class TTarnikUpload> m_upload;
    int m_operationsSent = 0;
    int m_accessPlansSent = 0;
    int m_usersSent = 0;
    int m_extendedRecordsSent = 0;
    QStringList m_skippedPersons;
    // The beginning of the person transfer of the pass under way, until its
    // first record goes out.
    std::function<void()> m_beginTransfer;
    // What the passes of this communication left out, told when it ends, and
    // the keys the user pass left out (their extended records stay out too).
    QStringList m_leftOutReport;
    QSet<QString> m_leftOutKeys;

    // Keys in the order the user transfers first met them (never emptied).
    QHash<QString, int> m_keyNumbers;

    // The history transfer: read whole and proved by its check byte when it
    // begins, then handed to the host record by record.
    struct TransferredRecord {
        QByteArray key, code, time, date;
    };
    std::vector<TransferredRecord> m_historyRecords;
    // The records that decode, in the transfer's order, for the host.
    std::vector<HistoryRecord> m_historyDecoded;
    int m_historyCount = 0;              // the counter when the transfer began
    int m_historyDelivered = 0;          // records handed to the host
    bool m_historyTransferOpen = false;  // a transfer was asked for ...
    bool m_historyTransferProved = false; // ... and came whole with the right check byte
    // The records that do not decode, each a log message with its bytes,
    // until the host has taken them (m_keptAsideTold of them in the log read
    // under way).
    struct KeptAside {
        QString description, comment;
    };
    std::vector<KeptAside> m_keptAside;
    size_t m_keptAsideTold = 0;
    TDateTime m_historyToday = 0; // the month and year that "00" in a record stands for
    QFile m_logFile;
};

} // namespace kvorix::tarnik

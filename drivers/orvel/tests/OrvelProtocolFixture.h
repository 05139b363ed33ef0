#pragma once
// The Orvel protocol object on a loopback line to the simulator, with short
// time-outs, and helpers to answer its requests by hand.

#include "OrvelSimulator.h"
#include "TGConfigurationContainer.h"
#include "TOrvelAPI.h"
#include "TTerminalParameters.h"
#include "DriverTerminalSettings.h"

#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

class OrvelLine {
public:
    // A terminal of that firmware and type; `settings` may add keys to the
    // terminal's container (Host and Port point at the simulator).
    OrvelLine(int firmware, int type, const QString &params = QStringLiteral("Comm timeout=500\rComm attempts=3"),
              const std::function<void(TGConfigurationContainer &)> &settings = {});

    kvorix::testkit::OrvelSimulator sim;
    TGConfigurationContainer container;
    std::unique_ptr<kvorix::driver::TTerminalSettings> settings;
    kvorix::orvel::TTerminalParameters parameters;
    std::unique_ptr<kvorix::orvel::TOrvelAPI> api;

    // Runs the work and answers the message of its failure (empty when none).
    static QString failureOf(const std::function<void()> &work);
    // Answers the requests by hand and keeps them; number counts them from 1.
    using Answer = std::function<std::vector<kvorix::testkit::OrvelSimulator::Datagram>(const QByteArray &request,
                                                                                         int number)>;
    void answerWith(Answer answer);
    // Answers every request with an acknowledgement.
    void acknowledgeAll();
    QList<QByteArray> requests() const;

private:
    struct Requests;
    std::shared_ptr<Requests> m_requests;
};

// A reply frame of that size to a request: L = 1 + data, the code, the data,
// the request's counter (moved by counterShift) and the checksum; corrupt
// spoils the checksum.
QByteArray replyTo(const QByteArray &request, int size, std::uint8_t code, const QByteArray &data,
                   int counterShift = 0, bool corrupt = false);

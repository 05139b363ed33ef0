#pragma once
// The three things the Tarnik parameter dialog sends straight to a terminal:
// a free service instruction whose answer it collects, a logo picture and a
// display text. They stand on the driver's own link layer (TTarnikLink): the
// line is opened and the terminal addressed by the driver's terminal object,
// with the parameters as they stand in the dialog.
//
// Every failure is a TTarnikTerminalAPIException; the line is closed again
// whatever happened (the terminal may have received part of a command).

#include "TTarnikTerminalAPI.h"

#include <QByteArray>
#include <QString>
#include <functional>

class TGConfigurationContainer;

namespace kvorix::editors::tarnik {

// How long the computer listens: for the answer of an instruction until the
// line falls silent, and for the terminal's "*" after a logo or a text.
struct ServiceTimeouts {
    int answerSilenceMs = 2000;
    int answerIntervalMs = 1000;
    int confirmationMs = 6000;
    int confirmationIntervalMs = 300;
};

// The length field of the display command holds five digits: a logo file of
// more bytes than this would not fit it.
constexpr qint64 maxLogoFileSize = 99999 - 7;
// The display text's input box takes this many characters.
constexpr int maxDisplayTextLength = 80;

class TTarnikServiceCommands {
public:
    explicit TTarnikServiceCommands(kvorix::tarnik::TTarnikLink &link, const ServiceTimeouts &timeouts = {});

    // The instruction up to its first "+" goes as it stands, the rest after
    // it with "*" and the check byte; answers what the terminal sent back
    // until the line fell silent (possibly nothing).
    QString SendServiceInstruction(const QString &instruction);
    // The picture's bytes as hexadecimal text (see loadLogo).
    void SendLogo(const QByteArray &picture);
    void SendText(const QString &text);

    // The whole file, refused unless it is a picture of at most maxLogoFileSize
    // bytes.
    static QByteArray loadLogo(const QString &fileName);

private:
    QString failureText(const QString &prefix) const;
    void send(const QByteArray &bytes, const QString &failurePrefix);
    void sendLength(int length, const QString &failurePrefix);
    // Waits for the terminal's "*".
    void receiveConfirmation(const QString &failurePrefix);

    kvorix::tarnik::TTarnikLink &m_link;
    ServiceTimeouts m_timeouts;
};

// One service command on the terminal of the settings: a terminal object
// named "SERVIS" is made from the container, the line opened and the terminal
// addressed (reason 8, connection test), the work run, and the communication
// ended also when the work failed.
void runOnTerminal(TGConfigurationContainer &settings, const kvorix::tarnik::LineEnvironment &environment,
                   const ServiceTimeouts &timeouts, const std::function<void(TTarnikServiceCommands &)> &work);

} // namespace kvorix::editors::tarnik

#pragma once
// A byte line to the terminals as the Tarnik link layer sees it: a serial port
// or a TCP connection to a serial converter. Reads wait at most the read
// time-outs and answer what arrived; writes answer whether every byte went out.
// The operating system's failures are exceptions of the channel's own class.

#include <QByteArray>
#include <cstdint>

namespace kvorix::tarnik {

class LineChannel {
public:
    virtual ~LineChannel() = default;

    // Total: the longest a read may take; interval: the longest gap between two
    // bytes once the first has arrived (0 = no such limit).
    virtual void setReadTimeouts(int totalMs, int intervalMs) = 0;
    virtual void setWriteTimeout(int ms) = 0;

    // True when every byte was handed to the line.
    virtual bool write(const std::uint8_t *data, int count) = 0;
    // Reads up to count bytes within the read time-outs; answers how many arrived.
    virtual int read(std::uint8_t *data, int count) = 0;

    // Drops whatever input is waiting (and, on a serial port, unsent output).
    virtual void discardInput() = 0;
    // The direction line of an RS485 converter; lines without one ignore it.
    virtual void setDTR(bool raised) { (void)raised; }
    // The system handle of the open port (a file descriptor), -1 when none.
    virtual int systemHandle() const { return -1; }
    // A network line connects when the terminal is selected and disconnects
    // when it is released; a serial line is open as long as the channel lives.
    virtual void connectLine() {}
    virtual void disconnectLine() {}
};

// Moves bytes from the front of a channel's input buffer to data + got, until
// count bytes are there or the buffer is empty.
void takeBuffered(QByteArray &buffer, std::uint8_t *data, int count, int &got);

} // namespace kvorix::tarnik

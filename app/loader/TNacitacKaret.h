#pragma once
// The card reader of the card-by-card loading: a worker thread that asks the
// terminal again and again for the card read last and hands every code it
// gets to the thread that owns the reader (the signal cardRead, queued). It
// alone uses its driver interface, made and freed inside the thread; it never
// touches the window or the database. Stopping (or destroying the reader)
// waits for the current read to end.

#include <QString>
#include <QThread>
#include <memory>

class TTerminalSettings;

class TNacitacKaret : public QThread {
    Q_OBJECT
public:
    // Takes the terminal's settings; starts reading at once.
    TNacitacKaret(std::unique_ptr<TTerminalSettings> terminal, const QString &connectionString,
                  QObject *parent = nullptr);
    ~TNacitacKaret() override;

    // Asks the thread to end and waits until it has.
    void stop();

    // Whether the terminal's driver can give the card read last there (asked
    // of the driver without talking to the terminal). A terminal behind a
    // broker, or one whose driver cannot be asked, is taken for one that can:
    // reading it says what is wrong.
    static bool readsCards(const TTerminalSettings &terminal);

    static constexpr int kReadTimeoutMs = 2000;
    // The pause after a read that brought no new card.
    static constexpr int kIdlePauseMs = 100;

signals:
    void cardRead(const QString &code);
    // A driver call failed: the reading has ended with this text.
    void readingFailed(const QString &message);

protected:
    void run() override;

private:
    void pause();

    std::unique_ptr<TTerminalSettings> m_terminal;
    QString m_connectionString;
};

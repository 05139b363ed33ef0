#pragma once
// What the mailbox import keeps beside a terminal's import file so that an
// import killed half way neither loses nor doubles a line: which messages are
// already in (by the SHA-256 of the message as the server keeps it), and while
// an import runs, the size of the import file after each message.
//
// A message is deleted on the server only when the session ends with QUIT; an
// import that never got there leaves its messages on the server, and the next
// import must not append them a second time. A message half appended when the
// import died is cut away and taken in again whole.
//
// The journal "<import file>.pop3" holds lines, each appended and synced:
//   "H <hash>"         a message taken in by an earlier import
//   "S <size>"         an import began with the import file that long
//   "M <hash> <size>"  that message's lines are in; the import file is that long
// An import that ends rewrites it as "H" lines alone: the messages taken in
// then and the earlier ones the server still had (one gone from the server
// needs no memory). A line cut short by a crash (no LF) counts as not written.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kvorix::driver::ombrel {

class MailboxJournal {
public:
    explicit MailboxJournal(const QString &importPath);

    // Before anything reads or writes the import file: an import that did not
    // end is undone back to its last whole message. Fails with
    // TOmbrelTerminalAPIException.
    void recover();

    // Whether the lines of the message are already in.
    bool holds(const QByteArray &hash) const { return m_taken.contains(hash); }
    // Notes a message still on the server.
    void seen(const QByteArray &hash) { m_seen.insert(hash); }

    // Appends the message's lines to the import file (in UTF-8 with its mark;
    // an import file in the code page is converted first, so that no
    // character is lost), both synced, the message noted after its lines.
    void append(const QByteArray &hash, const QStringList &lines);

    // The session ended with QUIT: the journal keeps the messages taken in
    // now and those seen on the server.
    void finish();

    // The message identity the journal keeps.
    static QByteArray hashOf(const QByteArray &message);

    QString path() const { return m_path; }

private:
    void appendLine(const QByteArray &line);
    void rewrite(const QSet<QByteArray> &hashes);

    QString m_importPath;
    QString m_path;
    QSet<QByteArray> m_taken; // in the import file, or in one already delivered
    QSet<QByteArray> m_seen;
    QSet<QByteArray> m_takenNow;
    bool m_started = false; // "S" written in this import
};

} // namespace kvorix::driver::ombrel

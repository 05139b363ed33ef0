#pragma once
// Messages the mailbox import had to leave on the server (they cannot be read
// as mail), told to the host as the terminal's log messages. They wait in
// "<import file>.log" beside the import file, one a line in UTF-8: the
// message's hash, a tab, the description, a tab, the comment. The file is
// replaced whole, so a crash leaves the old list or the new one.

#include <QByteArray>
#include <QString>

#include <vector>

namespace kvorix::driver::ombrel {

struct MailboxNotice {
    QByteArray hash; // of the message it is about
    QString description;
    QString comment;
};

class MailboxNotices {
public:
    explicit MailboxNotices(const QString &importPath);

    std::vector<MailboxNotice> load() const;
    // Adds the notice unless one about the same message is waiting already.
    void add(const MailboxNotice &notice);
    // The first count notices reached the host.
    void removeFirst(int count);

private:
    void save(const std::vector<MailboxNotice> &notices);

    QString m_path;
};

} // namespace kvorix::driver::ombrel

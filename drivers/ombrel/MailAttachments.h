#pragma once
// The attached files of one e-mail message, parsed with GMime: every part
// that carries a file name (in Content-Disposition or Content-Type), inline or
// attachment, decoded from its transfer encoding (base64, quoted-printable,
// uuencode).

#include <QByteArray>
#include <QString>

#include <vector>

namespace kvorix::driver::ombrel {

struct MailAttachment {
    QString fileName;
    QByteArray content;
    QString charset; // of its Content-Type; empty when it names none
};

// The message as the server sent it; fails with TOmbrelTerminalAPIException
// when it cannot be read as a message at all.
std::vector<MailAttachment> attachedFiles(const QByteArray &message);

} // namespace kvorix::driver::ombrel

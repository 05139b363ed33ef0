#pragma once
// The entries of the mail module (modules/libkvorix_mail.so beside the
// program), which composes messages with GMime and sends them with libcurl.
// The program opens it when a script first composes or sends a mail
// (SmtpMail.cpp), so that neither library, nor the many they bring, is loaded
// at its start. No exception crosses an entry: a failure comes back as its
// kind and message.

#include "SmtpMail.h"

struct TMailModuleCall {
    enum Failure { None, MailFailure, OtherFailure };

    const TSmtpServer *server = nullptr; // sending only
    const TMailMessage *message = nullptr;
    // The attachment's bytes, read as the program reads every file a user
    // names; false with the reason when it is refused or cannot be read.
    bool (*readAttachment)(const QString &path, QByteArray &bytes, QString &reason) = nullptr;

    QByteArray composed; // composing: the message in its MIME form
    Failure failure = None;
    QString error;
};

// kvorixComposeMail and kvorixSendMail.
using TMailModuleEntry = void(TMailModuleCall &call) noexcept;

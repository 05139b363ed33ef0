#pragma once
// Message boxes, the text and password input dialogs and the selection of one
// record of a query. The messages themselves (ErrorMsg, QuestMsg, ...) are the
// core's (MessageRequests.h); a program that links the windows shows them in
// the boxes of this unit (installed as it starts, CoreWindows.cpp).

#include "MessageRequests.h"

#include <QChar>
#include <QVariant>

class QDialog;
class QSqlDatabase;
class QWidget;

// The input dialog, built but not shown: label "LabelMessage", edit "EditText",
// buttons "ButtonOK" and "ButtonCancel". A password character of 0 shows the text.
QDialog *createInputDialog(QWidget *OwnerForm, const QString &FormTitle, const QString &MessageTitle, int MaxChars,
                           QChar PasswordChar, const QString &EditText);
bool InputPassword(QWidget *OwnerForm, const QString &FormTitle, const QString &MessageTitle, int MaxChars,
                   QChar PasswordChar, QString &EditText);
bool Input(QWidget *OwnerForm, const QString &FormTitle, const QString &MessageTitle, int MaxChars,
           QString &EditText);

// Centres the dialog over the owner (or the active form, or the main form), or
// on the screen when there is none of them.
void PlaceDialogOverOwner(QWidget *dialog, QWidget *owner);

// A dialog listing the query's rows by listField; OK answers the chosen row's
// keyField (a null value when none was chosen), Cancel an invalid QVariant.
// Query errors raise TGException with the database's text.
QVariant SelectSQLRecord(QWidget *owner, const QString &FormCaption, const QString &FormLabel,
                         const QSqlDatabase &connection, const QString &SQL, const QString &keyfield,
                         const QString &listfield);

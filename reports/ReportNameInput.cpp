/*
 * Both questions loop over the same steps: ask for the text, put it to the caller's check, show
 * the refusal and ask again. The caller's name variable carries the text between rounds, so it may
 * have changed even when the answer is false.
 */
#include "ReportNameInput.h"

#include "GMessags.h"

#include <QCoreApplication>

namespace {
QString nameLabel()
{
    return QCoreApplication::translate("ReportNameInput", "Název sestavy") + QLatin1Char(':');
}
} // namespace

bool askNewReportName(QWidget *parent, const QString &caption, QString &name, const QString &restart,
                      const TReportNameCheck &nameError)
{
    for (;;) {
        if (!Input(parent, caption, nameLabel(), kReportNameMax, name))
            return false;
        const QString error = nameError(name);
        if (error.isEmpty())
            return true;
        ErrorMsg(error);
        name = restart;
    }
}

bool askReportRename(QWidget *parent, const QString &current, QString &name, const TReportNameCheck &nameError)
{
    const QString caption = QCoreApplication::translate("ReportNameInput", "Změna názvu sestavy");
    for (;;) {
        if (!Input(parent, caption, nameLabel(), kReportNameMax, name))
            return false;
        // Compared before nameError is asked, so an unchanged name ends the question without ever
        // being checked or refused.
        if (name.trimmed() == current)
            return false;
        const QString error = nameError(name);
        if (error.isEmpty())
            return true;
        ErrorMsg(error);
    }
}

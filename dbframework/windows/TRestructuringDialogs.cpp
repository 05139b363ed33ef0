/*
 * Answers the restructuring code's questions by passing each one on to a ready-made window or
 * wait-cursor function; it keeps no state of its own.
 */
#include "TRestructuringDialogs.h"

#include "GMessags.h"
#include "GSysUtil.h"
#include "TProgressObject.h"
#include "TStringListViewerForm.h"
#include "TThreeButtonsDialogForm.h"

bool TRestructuringDialogs::confirmWhileOthersConnected(const QString &message)
{
    return WarnQuestMsg(message, false);
}

int TRestructuringDialogs::askTransferError(const QString &caption, const QString &message, const QStringList &buttons,
                                            int defaultButton)
{
    // The interface counts buttons from 0 and the dialog from 1: default 0 goes in as 1, and a
    // pressed 2 comes back as 1. value() gives an empty text where the list is too short.
    const int pressed = ShowThreeButtonsDialog(formToDisable(), caption, message, buttons.value(0), buttons.value(1),
                                               buttons.value(2), defaultButton + 1);
    return pressed - 1;
}

void TRestructuringDialogs::showChanges(const QString &caption, const QStringList &lines)
{
    ShowStringListViewer(caption, lines, true, false);
}

std::unique_ptr<TAbstractProgress> TRestructuringDialogs::createProgress(const QString &caption, int numberOfBars)
{
    return TProgressObject::CreateProgressBars(caption, numberOfBars, false, true);
}

void TRestructuringDialogs::beginWait()
{
    beginWaitCursor();
}

void TRestructuringDialogs::endWait()
{
    endWaitCursor();
}

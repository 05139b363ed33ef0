/*
 * Each default ignores its texts and gives the refusing answer at once, so work that asks it stops
 * instead of waiting. The shared object holds no state and is built at first use.
 */
#include "RestructuringUI.h"

#include "THeadlessProgress.h"

bool TRestructuringUI::confirmWhileOthersConnected(const QString &)
{
    return false;
}

int TRestructuringUI::askTransferError(const QString &, const QString &, const QStringList &, int)
{
    return 0;
}

void TRestructuringUI::showChanges(const QString &, const QStringList &) {}

std::unique_ptr<TAbstractProgress> TRestructuringUI::createProgress(const QString &caption, int numberOfBars)
{
    return std::make_unique<THeadlessProgress>(caption, numberOfBars);
}

TRestructuringUI &headlessRestructuringUI()
{
    static TRestructuringUI ui;
    return ui;
}

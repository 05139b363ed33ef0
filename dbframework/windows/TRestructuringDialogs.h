#pragma once
// The windows of the restructuring and the restore: the warning while other
// users are connected (OK and Cancel, Cancel the default), the three-button
// question about a refused row, the string-list viewer of the changes,
// progress windows without "Storno" that disable the other forms, and the
// wait cursor. The data module's (dataModuleDialogs) as the program starts
// (DataModuleWindows.cpp); give one to TDBStructure::setRestructuringUI
// elsewhere.

#include "RestructuringUI.h"

class TRestructuringDialogs : public TRestructuringUI {
public:
    bool confirmWhileOthersConnected(const QString &message) override;
    int askTransferError(const QString &caption, const QString &message, const QStringList &buttons,
                         int defaultButton) override;
    void showChanges(const QString &caption, const QStringList &lines) override;
    std::unique_ptr<TAbstractProgress> createProgress(const QString &caption, int numberOfBars) override;
    void beginWait() override;
    void endWait() override;
};

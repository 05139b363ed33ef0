/*
 * Supplies the dialogs with factories for progress and waiting windows, and keeps each medium's
 * path as item data behind its label in a combo.
 */
#include "BackupDialogSupport.h"

#include "GMessags.h"
#include "TProgressObject.h"
#include "TSplashWindow.h"

#include <QComboBox>

TDatabaseBackup::TProgressFactory progressWindowFactory()
{
    return [](const QString &caption, int bars) -> std::unique_ptr<TAbstractProgress> {
        return TProgressObject::CreateProgressBars(caption, bars, true, true);
    };
}

std::function<std::shared_ptr<void>(const QString &)> waitingWindowFactory(QWidget *owner)
{
    // The shared_ptr<void> still destroys a TSplashWindow when its last copy goes, so the caller
    // must hold it while waiting.
    return [owner](const QString &message) -> std::shared_ptr<void> {
        auto window = std::make_shared<TSplashWindow>(owner, message);
        window->show();
        return window;
    };
}

void fillMediaCombo(QComboBox *combo, const QVector<TRemovableMedium> &media, int index)
{
    combo->clear();
    for (const TRemovableMedium &medium : media)
        combo->addItem(medium.label, medium.path);
    // With two media, index 2 or -1 leaves Qt's own selection.
    if (index >= 0 && index < combo->count())
        combo->setCurrentIndex(index);
}

QString selectedMedium(const QComboBox *combo)
{
    return combo->currentIndex() < 0 ? QString() : combo->currentData().toString();
}

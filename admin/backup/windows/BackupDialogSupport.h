#pragma once
// What the backup, restore and replica dialogs share: the progress and
// waiting windows handed to their work, the list of removable media in place
// of the diskette drives, and the display of a failure that leaves the dialog
// open.

#include "RemovableMedia.h"
#include "TDatabaseBackup.h"

#include <QString>
#include <functional>
#include <memory>

class QComboBox;
class QWidget;

// A progress window with two bars and "Storno", over the other windows.
TDatabaseBackup::TProgressFactory progressWindowFactory();
// A waiting window with the message over the owner, closed when the handle goes.
std::function<std::shared_ptr<void>(const QString &)> waitingWindowFactory(QWidget *owner);

// Fills the combo with the media (their labels) and keeps their paths;
// the item with the index given is selected when there is one.
void fillMediaCombo(QComboBox *combo, const QVector<TRemovableMedium> &media, int index);
// The mount point of the selected item (empty when none).
QString selectedMedium(const QComboBox *combo);

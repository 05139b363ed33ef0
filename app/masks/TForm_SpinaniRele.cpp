/*
 * Supplies the relay captions and item count to the shared mask dialog, in a full build and a
 * short one.
 */
#include "TForm_SpinaniRele.h"

namespace {

TBitMaskDialog::Layout relayLayout(int count, bool selectionActions)
{
    TBitMaskDialog::Layout layout;
    layout.caption = QStringLiteral("Nastavení spínání relé");
    layout.listName = QStringLiteral("CLB_Rele");
    layout.itemPrefix = QStringLiteral("Relé ");
    layout.itemCount = count;
    layout.selectionActions = selectionActions;
    // One flag decides both: the build without selection actions also has no Escape shortcut on
    // Storno.
    layout.escapeCancels = selectionActions;
    return layout;
}

} // namespace

TForm_SpinaniRele::TForm_SpinaniRele(QWidget *owner) : TBitMaskDialog(owner, relayLayout(32, true))
{
    setObjectName(QStringLiteral("Form_SpinaniRele"));
}

TForm_SpinaniRele::TForm_SpinaniRele(QWidget *owner, const Layout &layout) : TBitMaskDialog(owner, layout)
{
    setObjectName(QStringLiteral("Form_SpinaniRele"));
}

TForm_SpinaniRele *TForm_SpinaniRele::createEightRelayDialog(QWidget *owner)
{
    // An owner deletes the dialog with itself; without one the caller has to.
    auto *dialog = new TForm_SpinaniRele(owner, relayLayout(8, false));
    dialog->resize(202, 137 + 90);
    return dialog;
}

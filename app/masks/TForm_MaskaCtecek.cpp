/*
 * Describes the shared mask dialog for sixteen readers; the layout fields not set here keep their
 * defaults: no selection actions, and Escape on Storno.
 */
#include "TForm_MaskaCtecek.h"

namespace {

TBitMaskDialog::Layout readerLayout()
{
    TBitMaskDialog::Layout layout;
    layout.caption = QStringLiteral("Nastavení masky čteček");
    layout.listName = QStringLiteral("CLB_BitMask");
    layout.itemPrefix = QStringLiteral("Čtecka ");
    layout.itemCount = 16;
    return layout;
}

} // namespace

TForm_MaskaCtecek::TForm_MaskaCtecek(QWidget *owner) : TBitMaskDialog(owner, readerLayout())
{
    setObjectName(QStringLiteral("Form_MaskaCtecek"));
}

// The relay and reader masks: the bit convention alone, and the dialogs over it.

#include "BitMaskItems.h"
#include "TForm_MaskaCtecek.h"
#include "TForm_SpinaniRele.h"
#include "WindowTestApplication.h"

#include <QAction>
#include <QListWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Gives the numbers as the items show them, counted from 1, so mask 5 (bits 0 and 2) reads as 1
// and 3.
QList<int> checkedNumbers(const TBitMaskDialog &dialog)
{
    QList<int> numbers;
    for (int i = 0; i < dialog.checkList()->count(); ++i)
        if (dialog.checkList()->item(i)->checkState() == Qt::Checked)
            numbers << i + 1;
    return numbers;
}

TEST(BitMaskItems, MasksAndItemsCorrespondBitForBit)
{
    struct Case {
        std::int32_t mask;
        int count;
        QList<bool> checked;
        std::int32_t back; // the mask the items give back
    } cases[] = {
        {5, 4, {true, false, true, false}, 5},
        {0, 3, {false, false, false}, 0},
        {-1, 32, QList<bool>(32, true), -1},
        {static_cast<std::int32_t>(0x80000000u), 32, [] { QList<bool> l(32, false); l[31] = true; return l; }(),
         static_cast<std::int32_t>(0x80000000u)},
        // A shorter list keeps only its own bits.
        {0x1FF, 8, QList<bool>(8, true), 0xFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(checkedItemsOfMask(c.mask, c.count), c.checked);
        // Compared with a value of its own instead of the input, because a short list loses bits:
        // 0x1FF over 8 items comes back as 0xFF.
        EXPECT_EQ(maskOfCheckedItems(checkedItemsOfMask(c.mask, c.count)), c.back);
    }
}

TEST(RelayMaskDialog, ShowsTheMaskAndAnswersTheSelectionActions)
{
    TForm_SpinaniRele dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Nastavení spínání relé"));
    // An assertion that stops the test, since item(31) of a shorter list would be null and the
    // next line reads through it.
    ASSERT_EQ(dialog.checkList()->count(), 32);
    EXPECT_EQ(dialog.checkList()->item(31)->text(), QStringLiteral("Relé 32"));
    dialog.SetRelayMask(5);
    EXPECT_EQ(checkedNumbers(dialog), (QList<int>{1, 3}));
    dialog.A_SelectAll->trigger();
    // With all 32 bits set, the signed result is -1.
    EXPECT_EQ(dialog.GetRelayMask(), -1);
    dialog.A_UnselectAll->trigger();
    EXPECT_EQ(dialog.GetRelayMask(), 0);
    EXPECT_EQ(dialog.A_OK->shortcut(), QKeySequence(Qt::Key_F12));
    EXPECT_EQ(dialog.A_SelectAll->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    EXPECT_EQ(dialog.A_UnselectAll->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
}

TEST(RelayMaskDialog, OkAnswersTheCheckedItemsAndCancelAnswersCancel)
{
    TForm_SpinaniRele dialog;
    dialog.SetRelayMask(2);
    // Has to be arranged before exec(), which does not return until the dialog is closed; the
    // callback works on the dialog while it is open.
    kvorix::testkit::whenModal([](QWidget *w) {
        auto *d = static_cast<TForm_SpinaniRele *>(w);
        // Index 16 is the item numbered 17 and stands for bit 16. Together with the 2 set before,
        // the mask becomes 2 + 65536 = 65538.
        d->checkList()->item(16)->setCheckState(Qt::Checked);
        d->A_OK->trigger();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    // Readable after the dialog has closed, because the ticks stay in the list.
    EXPECT_EQ(dialog.GetRelayMask(), 2 | (1 << 16));

    // Only the result code tells a cancelled dialog from a confirmed one.
    kvorix::testkit::whenModal([](QWidget *w) { static_cast<TForm_SpinaniRele *>(w)->A_Cancel->trigger(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST(RelayMaskDialog, EightRelayBuildKeepsBitsZeroToSeven)
{
    // Built without an owner, so the unique_ptr is the only one to delete it.
    std::unique_ptr<TForm_SpinaniRele> dialog(TForm_SpinaniRele::createEightRelayDialog(nullptr));
    ASSERT_EQ(dialog->checkList()->count(), 8);
    EXPECT_EQ(dialog->A_SelectAll, nullptr);
    EXPECT_TRUE(dialog->A_Cancel->shortcut().isEmpty());
    // 0x3FF sets bits 0 to 9. Bits 8 and 9 have no item to hold them, so 1023 goes in and 255
    // comes back.
    dialog->SetRelayMask(0x3FF);
    EXPECT_EQ(dialog->GetRelayMask(), 0xFF);
}

TEST(ReaderMaskDialog, ShowsSixteenReaders)
{
    TForm_MaskaCtecek dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Nastavení masky čteček"));
    ASSERT_EQ(dialog.checkList()->count(), 16);
    EXPECT_EQ(dialog.checkList()->objectName(), QStringLiteral("CLB_BitMask"));
    // 32768 is bit 15, the highest one sixteen readers use: index 15, shown as number 16. It lies
    // below the sign bit, so the mask stays positive.
    dialog.SetReaderMask(32768);
    EXPECT_EQ(checkedNumbers(dialog), QList<int>{16});
    EXPECT_EQ(dialog.checkList()->item(15)->text(), QStringLiteral("Čtecka 16"));
    EXPECT_EQ(dialog.GetReaderMask(), 32768);
}

} // namespace

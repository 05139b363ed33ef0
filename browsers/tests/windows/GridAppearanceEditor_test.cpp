// The grid appearance editor's row rules: the panel writes the selected rule,
// new, move and delete keep the selection where it belongs, "&OK" stores the
// rules into the list's container and "&Storno" stores nothing.

#include "TDBGridColumnsEditorForm.h"

#include "TDBGridRowSettingsManager.h"
#include "TGConfigurationContainer.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

TEST(GridAppearanceEditor, RowRulesEditedAndStoredOnOK)
{
    auto container = TGConfigurationContainer::Create();
    container->setIsUnSortedContainer(true);
    TDBGridRowSettingsManager rows(container.get(), nullptr);
    rows.setRules(TDBGridRowSettingsManager::defaultRules());
    {
        TDBGridColumnsEditorForm form(nullptr, rows, {QStringLiteral("Kod"), QStringLiteral("Stav")});
        EXPECT_EQ(form.rulesTable()->rowCount(), 1);
        EXPECT_EQ(form.currentRule(), 0);
        form.newRule();
        EXPECT_EQ(form.currentRule(), 1);
        auto *description = form.findChild<QLineEdit *>();
        description->setText(QStringLiteral("Neaktivní"));
        for (auto *b : form.findChildren<QRadioButton *>())
            if (b->text() == u"Rozsah hodnot")
                b->setChecked(true);
        for (auto *e : form.findChildren<QLineEdit *>())
            if (e != description && e->isEnabled() && e->parentWidget()->inherits("QGroupBox"))
                e->setText(QStringLiteral("10..20"));
        for (auto *b : form.findChildren<QCheckBox *>())
            if (b->text() == u"Barva pozadí")
                b->setChecked(true);
        EXPECT_EQ(rows.rule(1).description, QStringLiteral("Neaktivní"));
        EXPECT_EQ(rows.rule(1).conditiontype, rctVALUES);
        EXPECT_EQ(rows.rule(1).fieldname, QStringLiteral("Kod"));
        EXPECT_EQ(rows.rule(1).values, QStringLiteral("10..20"));
        EXPECT_EQ(rows.rule(1).backgroundcolor, 0xFFFFFF);
        EXPECT_EQ(form.rulesTable()->item(1, 1)->text(), rows.getRuleSummary(1));

        form.moveRule(0);
        EXPECT_EQ(form.currentRule(), 0);
        EXPECT_EQ(rows.rule(0).description, QStringLiteral("Neaktivní"));
        if (qEnvironmentVariableIsSet("KVORIX_SCREENSHOT_DIR")) {
            form.show();
            form.grab().save(qEnvironmentVariable("KVORIX_SCREENSHOT_DIR") + QStringLiteral("/grid_appearance.png"));
        }
        form.reject();
    }
    EXPECT_EQ(container->currentGetCountOfElements(), 0) << "Storno stores nothing";
    {
        TDBGridColumnsEditorForm form(nullptr, rows, {QStringLiteral("Kod")});
        form.selectRule(1);
        form.deleteRule(false);
        EXPECT_EQ(form.currentRule(), 0) << "the last rule went: the one before is selected";
        form.accept();
    }
    TDBGridRowSettingsManager reloaded(container.get(), nullptr);
    ASSERT_EQ(reloaded.getRuleCount(), 1);
    EXPECT_EQ(reloaded.rule(0).description, QStringLiteral("Neaktivní"));
}

} // namespace

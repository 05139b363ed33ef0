// Delete on a data-bound combo box and on a lookup combo box of a database
// form: with the user's edit right of the field both the field and the shown
// value are cleared; without it neither is, and the record stays as it was.

#include "BrowserFixture.h"

#include "DataAwareControls.h"
#include "TAbstractDBForm.h"
#include "TDBLookupComboBox.h"

#include <QVBoxLayout>

namespace {

// Two combo boxes are bound to the same Karta record: a plain one with fixed items to Cislo, and a
// lookup one to Kod, which takes its list from Osoba and shows Prijmeni. The test hands Delete to
// the form's own key handler for each control in turn, first without the edit right and then with
// it. After each press it compares the field, the shown index and the editing state of the shared
// dataset.
class ComboForm : public TAbstractDBForm {
public:
    explicit ComboForm(TConnection *conn)
    {
        card = std::make_unique<TDataSet>(conn);
        card->setSQL(QStringLiteral("select * from Karta"));
        card->open();
        people = std::make_unique<TDataSet>(conn);
        people->setSQL(QStringLiteral("select Kod, Prijmeni from Osoba order by Kod"));
        people->open();
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(combo = new TDBComboBox(this));
        combo->addItems({QStringLiteral("A-1"), QStringLiteral("B-2")});
        // The item is chosen while the combo has no field yet, so the choice cannot count as an
        // edit of the record.
        combo->setCurrentIndex(0);
        combo->setDataField(card.get(), QStringLiteral("Cislo"));
        layout->addWidget(lookup = new TDBLookupComboBox(this));
        lookup->setListSource(people.get(), QStringLiteral("Kod"), QStringLiteral("Prijmeni"));
        lookup->setDataSource(card.get(), QStringLiteral("Kod"));
        lookup->reloadItems();
    }
    bool pressDelete(QWidget *control)
    {
        // FormKeyDown gets only the key and the modifiers, so focus is what tells the form which
        // control is meant; pending events are processed first.
        control->setFocus();
        QCoreApplication::processEvents();
        return FormKeyDown(Qt::Key_Delete, Qt::NoModifier);
    }
    std::unique_ptr<TDataSet> card, people;
    TDBComboBox *combo = nullptr;
    TDBLookupComboBox *lookup = nullptr;
};

class DeleteKey : public BrowserTest {};

TEST_P(DeleteKey, ClearsTheFieldAndTheShownValueOnlyWithTheEditRight)
{
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "with the edit right" : "without the edit right");
        services.editRight = right;
        ComboForm form(conn.get());
        form.show();
        ASSERT_EQ(form.lookup->currentText(), QStringLiteral("Novák"));
        const struct {
            QComboBox *control;
            const char *field;
        } cases[] = {{form.combo, "Cislo"}, {form.lookup, "Kod"}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.field);
            // Without the right this index must survive the press; with it, -1 is expected, Qt's
            // index for no current item.
            const int shown = c.control->currentIndex();
            // The key counts as handled in both passes, even when nothing is cleared.
            EXPECT_TRUE(form.pressDelete(c.control));
            TField &field = form.card->fieldByName(QLatin1String(c.field));
            EXPECT_EQ(field.isNull(), right);
            EXPECT_EQ(c.control->currentIndex(), right ? -1 : shown);
            // Both controls share one record, so with the right the second press finds the dataset
            // already in editing.
            EXPECT_EQ(form.card->isEditing(), right);
        }
        // Cancelled only after both controls were tried, so the cleared fields are not posted.
        form.card->cancel();
    }
}

INSTANTIATE_TEST_SUITE_P(SQLite, DeleteKey, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace

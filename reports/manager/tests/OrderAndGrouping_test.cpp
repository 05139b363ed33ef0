// Default orderings of a data set and the editor's lists: which fields can be
// ordered, what loading skips and storing drops, moving fields between and
// within the lists, and the settings made, renamed and deleted in the editor.

#include "OrderableFields.h"
#include "ReportsTestSupport.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TOrderAndGroupingEditorModel.h"
#include "TOrderAndGroupingSettings.h"

namespace {

// Everything granted except the fields named.
class TUnreadable : public TBrowserServices {
public:
    // The object puts itself in force on construction and the destructor leaves no services at
    // all, not the earlier ones. Keep one alive for as long as rights are to be asked, and do not
    // nest two.
    explicit TUnreadable(QStringList fields) : m_fields(std::move(fields)) { install(this); }
    ~TUnreadable() override { install(nullptr); }
    bool fieldReadRight(const TField &field) const override { return !m_fields.contains(field.fieldName()); }

private:
    QStringList m_fields;
};

// The members are built in the order declared, and settings takes its context from container and
// the address of data, so it has to stay the last of the three.
class OrderAndGrouping : public testing::Test {
protected:
    OrderAndGrouping()
        : settings(container.setUnSortedContext(QStringLiteral("OrderSettings"), true), &data)
    {
        container.setContext(QString(), false);
    }
    // The origin matters to what is stored: a field with one is written to an order by its origin,
    // a field without one by its name.
    TField &add(const QString &name, const QString &label, TFieldType type = TFieldType::String,
                TFieldKind kind = TFieldKind::Data, const QString &origin = QString())
    {
        TField &f = data.addField(name, type, kind);
        f.setDisplayLabel(label);
        f.setOrigin(origin);
        return f;
    }
    // Puts the direction into the text, so that one list comparison checks the fields, their order
    // and their direction together.
    QStringList labels(const QList<TOrderAndGroupingEditorModel::Item> &items)
    {
        QStringList out;
        for (const auto &i : items)
            out << i.label + (i.descending ? QStringLiteral("↓") : QString());
        return out;
    }
    QString orderOf(const QString &name)
    {
        QString list;
        settings.getOrder(name, list);
        return list;
    }
    TGConfigurationContainer container;
    TDataSet data;
    TOrderAndGroupingSettings settings;
};

// Twenty fields against a limit of 15 give 15 settings in field order. A setting is named by the
// display label, while its order text is the origin "o.F1" for the first field and the plain name
// "F2" for the second, which has no origin.
TEST_F(OrderAndGrouping, DefaultSettingsOnePerOrderableFieldUpToTheLimit)
{
    for (int i = 1; i <= 20; ++i)
        add(QStringLiteral("F%1").arg(i), QStringLiteral("Pole %1").arg(i), TFieldType::Integer, TFieldKind::Data,
            i == 1 ? QStringLiteral("o.F1") : QString());
    createDefaultSettings(settings, 15);
    QStringList names;
    EXPECT_EQ(settings.fillSettingNames(names), 0);
    EXPECT_EQ(names.size(), 15);
    EXPECT_EQ(names.first(), QStringLiteral("Pole 1"));
    EXPECT_EQ(orderOf(QStringLiteral("Pole 1")), QStringLiteral("o.F1"));
    EXPECT_EQ(orderOf(QStringLiteral("Pole 2")), QStringLiteral("F2"));
}

// Six fields give two new settings: the second "Příjmení" repeats a name, and the blob, the
// calculated field and the unreadable one are passed over. An internally calculated field counts
// as orderable. The setting made beforehand stays and comes first.
TEST_F(OrderAndGrouping, DefaultSettingsSkipWhatCannotBeOrdered)
{
    TUnreadable rights({QStringLiteral("Plat")});
    add(QStringLiteral("Prijmeni"), QStringLiteral("Příjmení"));
    add(QStringLiteral("Prijmeni2"), QStringLiteral("Příjmení")); // the same display name: one setting
    add(QStringLiteral("Foto"), QStringLiteral("Foto"), TFieldType::Blob);
    add(QStringLiteral("Vypocet"), QStringLiteral("Výpočet"), TFieldType::Integer, TFieldKind::Calculated);
    add(QStringLiteral("Plat"), QStringLiteral("Plat"), TFieldType::Float);
    add(QStringLiteral("Interni"), QStringLiteral("Interní"), TFieldType::Integer, TFieldKind::InternalCalc);
    QString existing = QStringLiteral("Vlastní");
    settings.createSetting(existing);
    createDefaultSettings(settings, 15);
    QStringList names;
    EXPECT_EQ(settings.fillSettingNames(names), 0);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Vlastní"), QStringLiteral("Příjmení"), QStringLiteral("Interní")}));
    // An empty data set makes nothing and leaves no current setting behind.
    TGConfigurationContainer empty;
    TDataSet none;
    TOrderAndGroupingSettings emptySettings(&empty, &none);
    createDefaultSettings(emptySettings, 15);
    EXPECT_EQ(empty.currentGetCountOfElements(), 0);
}

TEST_F(OrderAndGrouping, EditorLoadsStoresAndDropsUnreadableFields)
{
    TUnreadable rights({QStringLiteral("Plat")});
    add(QStringLiteral("Kod"), QStringLiteral("Kód"));
    add(QStringLiteral("Prijmeni"), QStringLiteral("Příjmení"), TFieldType::String, TFieldKind::Data,
        QStringLiteral("o.Prijmeni"));
    add(QStringLiteral("Plat"), QStringLiteral("Plat"), TFieldType::Float);
    add(QStringLiteral("Datum"), QStringLiteral("Datum"), TFieldType::Date);
    QString name = QStringLiteral("A");
    settings.createSetting(name);
    // The first entry finds its field by origin whatever the case of the letters, and Datum is
    // found by name. Plat is dropped because it may not be read, Neni because no such field
    // exists.
    settings.storeOrder(name, QStringLiteral("O.PRIJMENI desc,Plat,Neni,Datum"));
    // The lists are loaded in the constructor, so the order must be stored before this line.
    TOrderAndGroupingEditorModel model(settings);
    EXPECT_EQ(labels(model.selected()), (QStringList{QStringLiteral("Příjmení↓"), QStringLiteral("Datum")}));
    EXPECT_EQ(model.available(), QStringList{QStringLiteral("Kód")});
    // Storing writes what was loaded, so the dropped entries disappear from the setting and the
    // origin gets the field's own spelling: "O.PRIJMENI desc" becomes "o.Prijmeni desc".
    model.storeFieldLists();
    EXPECT_EQ(orderOf(name), QStringLiteral("o.Prijmeni desc,Datum"));

    // Moving between the lists; the available list is rebuilt in field order
    // from every field of an orderable kind.
    EXPECT_TRUE(model.insert({0}));
    EXPECT_EQ(labels(model.selected()), (QStringList{QStringLiteral("Příjmení↓"), QStringLiteral("Datum"),
                                                     QStringLiteral("Kód")}));
    // Rows 0 and 2 are Příjmení and Kód, so Datum stays. The rebuilt list also holds Plat, which
    // loading had left out. The removed field loses its direction too: Příjmení comes back
    // ascending below.
    EXPECT_TRUE(model.remove({0, 2}));
    EXPECT_EQ(model.available(), (QStringList{QStringLiteral("Kód"), QStringLiteral("Příjmení"), QStringLiteral("Plat")}));
    EXPECT_TRUE(model.insertAll());
    EXPECT_TRUE(model.available().isEmpty());
    EXPECT_TRUE(model.toggleDescending({1, 3}));
    EXPECT_EQ(labels(model.selected()), (QStringList{QStringLiteral("Datum"), QStringLiteral("Kód↓"),
                                                     QStringLiteral("Příjmení"), QStringLiteral("Plat↓")}));
    // Row 1 is descending and row 2 ascending, yet both end ascending: a mixed selection gets one
    // common direction instead of each row being flipped.
    EXPECT_TRUE(model.toggleDescending({1, 2}));
    EXPECT_EQ(labels(model.selected()).at(2), QStringLiteral("Příjmení"));
    EXPECT_EQ(labels(model.selected()).at(1), QStringLiteral("Kód"));
    // Emptying a filled list reports a change, and removing a row from the empty list reports
    // none.
    EXPECT_TRUE(model.removeAll());
    EXPECT_FALSE(model.remove({0}));
}

// The selected rows move as one block by one distance. Moving C and E (rows 2 and 4) first shifts
// both by two, to rows 0 and 2, which gives CAEBD. If the leading row is already at the edge
// nothing moves, as with rows 0 and 3 and "prior".
TEST_F(OrderAndGrouping, MovingSelectedFieldsKeepsTheirGaps)
{
    for (const char *f : {"A", "B", "C", "D", "E"})
        add(QString::fromLatin1(f), QString::fromLatin1(f));
    QString name = QStringLiteral("S");
    settings.createSetting(name);
    const struct {
        const char *move;
        QList<int> rows;
        const char *order;
        QList<int> after;
    } cases[] = {
        {"first", {2, 4}, "CAEBD", {0, 2}},   {"first", {0, 1}, "ABCDE", {0, 1}},
        {"prior", {1, 3}, "BADCE", {0, 2}},   {"prior", {0, 3}, "ABCDE", {0, 3}},
        {"next", {0, 2}, "BADCE", {1, 3}},    {"next", {1, 4}, "ABCDE", {1, 4}},
        {"last", {0, 2}, "BDAEC", {2, 4}},    {"last", {3, 4}, "ABCDE", {3, 4}},
    };
    for (const auto &c : cases) {
        // A new model for each case starts again from ABCDE, because no case stores its lists into
        // the setting.
        TOrderAndGroupingEditorModel model(settings);
        model.insertAll();
        const QString move = QString::fromLatin1(c.move);
        // The move returns the new row numbers of the moved fields, which is what a window needs
        // to select them again.
        const QList<int> after = move == u"first"   ? model.moveFirst(c.rows)
                                 : move == u"prior" ? model.movePrior(c.rows)
                                 : move == u"next"  ? model.moveNext(c.rows)
                                                    : model.moveLast(c.rows);
        EXPECT_EQ(labels(model.selected()).join(QString()), QString::fromLatin1(c.order)) << c.move;
        EXPECT_EQ(after, c.after) << c.move;
    }
}

TEST_F(OrderAndGrouping, EditorSettingsListFollowsTheContainer)
{
    add(QStringLiteral("Kod"), QStringLiteral("Kód"));
    add(QStringLiteral("Jmeno"), QStringLiteral("Jméno"));
    TOrderAndGroupingEditorModel model(settings);
    EXPECT_EQ(model.currentSetting(), -1);
    EXPECT_FALSE(model.insertAll()); // no setting: nothing moves
    model.newSetting(QStringLiteral("První"));
    model.insert({1});
    model.newSetting(QStringLiteral("Druhá")); // the first one's fields are stored before
    EXPECT_EQ(orderOf(QStringLiteral("První")), QStringLiteral("Jmeno"));
    // Names are compared without regard to case, accented letters included, so this one counts as
    // taken.
    EXPECT_THROW(model.newSetting(QStringLiteral("PRVNÍ")), TGException);
    model.selectSetting(0);
    EXPECT_EQ(labels(model.selected()), QStringList{QStringLiteral("Jméno")});
    // Renaming to the name it already has is no change and returns false; a name held by another
    // setting throws instead.
    EXPECT_FALSE(model.renameCurrentSetting(QStringLiteral("První")));
    EXPECT_THROW(model.renameCurrentSetting(QStringLiteral("Druhá")), TGException);
    EXPECT_TRUE(model.renameCurrentSetting(QStringLiteral("Hlavní")));
    EXPECT_EQ(model.settingNames(), (QStringList{QStringLiteral("Hlavní"), QStringLiteral("Druhá")}));
    // The current setting is the first one. After the deletion its successor moves up to index 0
    // and becomes current; once the last is gone the index is -1 and the current name is empty.
    model.deleteCurrentSetting();
    EXPECT_EQ(model.settingNames(), QStringList{QStringLiteral("Druhá")});
    EXPECT_EQ(model.currentSetting(), 0);
    model.deleteCurrentSetting();
    EXPECT_EQ(model.currentSetting(), -1);
    EXPECT_EQ(settings.getCurrentSettingName(), QString());
}

} // namespace

#include "GMessags.h"
#include "TOrderAndGroupingEditorForm.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>

namespace {

TEST_F(OrderAndGrouping, EditorWindowStoresOnOkOnly)
{
    add(QStringLiteral("Kod"), QStringLiteral("Kód"));
    add(QStringLiteral("Jmeno"), QStringLiteral("Jméno"));
    QString name = QStringLiteral("S");
    settings.createSetting(name);
    {
        TOrderAndGroupingEditorForm form(nullptr, settings);
        form.setGrouping(true);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Editor skupinování"));
        EXPECT_EQ(form.LabelSettingList->text(), QStringLiteral("Nastavení skupinování:"));
        EXPECT_EQ(form.ListBoxAvailableFields->count(), 2);
        form.A_InsertAll->trigger();
        EXPECT_EQ(form.ListBoxSelectedFields->count(), 2);
        // Leaving by this action drops the moves made in the window, so the stored order is still
        // empty afterwards.
        form.A_Escape->trigger();
    }
    EXPECT_EQ(orderOf(name), QString());
    TOrderAndGroupingEditorForm form(nullptr, settings);
    // The actions work on the rows selected in the lists, so each selection has to be made before
    // its trigger. Row 1 is Jméno, which becomes row 0 of the selected fields.
    form.ListBoxAvailableFields->item(1)->setSelected(true);
    form.A_Insert->trigger();
    form.ListBoxSelectedFields->item(0)->setSelected(true);
    form.A_Descending->trigger();
    form.A_OK->trigger();
    EXPECT_EQ(orderOf(name), QStringLiteral("Jmeno desc"));
    // Deleting asks first.
    std::optional<TMsgButton> answer = TMsgButton::No;
    // The handler refers to the local answer, so the previous one must be put back before the test
    // ends. The form is declared earlier and is destroyed after answer.
    TMessageHandler previous = setMessageHandler([&](const TMessageRequest &) { return answer; });
    form.A_Delete->trigger();
    EXPECT_TRUE(settings.settingExists(name));
    setMessageHandler(previous);
}

} // namespace

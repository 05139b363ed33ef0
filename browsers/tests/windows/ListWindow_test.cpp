// A list window and its record form over a SQLite table, offscreen: adding,
// copying, editing and deleting through the form with the script events
// around the post, quick search, a named filter, ordering by a title, the
// row restriction in every statement, and a nested list that posts with its
// record.

#include "BrowserFixture.h"

#include "../OwnConditionFilter.h"
#include "../core/CzechFormats.h"
#include "ContainerBlob.h"
#include "DataAwareControls.h"
#include "DatabaseCollation.h"
#include "TScriptManager.h"
#include "FilterConditions.h"
#include "OwnSQLCondition.h"
#include "TBrowserFilter.h"
#include "TDBGrid.h"
#include "TField.h"
#include "TOrderAndGroupingSettings.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QKeyEvent>
#include <QTest>

#include <algorithm>

namespace {

// Types text into an edit of the modal form.
void typeInto(QWidget *form, const char *edit, const QString &text)
{
    auto *e = form->findChild<TDBEdit *>(QLatin1String(edit));
    ASSERT_TRUE(e) << edit;
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    // Key by key, as typed (also letters outside ASCII).
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(e, &press);
    }
}

class ListWindow : public BrowserTest {
protected:
    CzechFormats czech;
};

// The order and filter lines share the form's 30-pixel tool bar: each line
// keeps its capitals with their accents, and both stay inside the bar.
TEST_P(ListWindow, OrderAndFilterLinesFitTheToolBarWithTheirAccents)
{
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    list->show();
    QApplication::processEvents();
    auto *labels = list->findChild<QWidget *>(QStringLiteral("PanelLabels"));
    ASSERT_TRUE(labels);
    const QWidget *bar = labels->parentWidget();
    EXPECT_TRUE(bar->rect().contains(labels->geometry())) << labels->geometry().y() << "+" << labels->height();
    for (const QLabel *label : labels->findChildren<QLabel *>()) {
        if (label->isHidden())
            continue; // the quick-search mark, shown only while a selection is in force
        const QFontMetrics metrics(label->font());
        EXPECT_GE(label->height(), metrics.descent() - metrics.tightBoundingRect(QStringLiteral("Ř")).top())
            << label->text().toStdString();
        EXPECT_TRUE(labels->rect().contains(label->geometry())) << label->text().toStdString();
    }
}

// Ctrl+F opens the quick search, and the hints say so: the filter settings
// have no key and name none.
TEST_P(ListWindow, CtrlFIsTheQuickSearchsInItsHintAndNotTheFiltersOne)
{
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    const QAction *quick = list->findChild<QAction *>(QStringLiteral("A_QuickSearch"));
    const QAction *filter = list->findChild<QAction *>(QStringLiteral("A_FilterSetting"));
    ASSERT_TRUE(quick && filter);
    EXPECT_TRUE(quick->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F)));
    EXPECT_TRUE(quick->statusTip().contains(QStringLiteral("Ctrl+F"))) << quick->statusTip().toStdString();
    EXPECT_TRUE(filter->shortcuts().isEmpty());
    EXPECT_FALSE(filter->statusTip().contains(QStringLiteral("Ctrl"))) << filter->statusTip().toStdString();
}

// The count of a large table takes as long as its first screen: the rows show
// first, the count follows, and a caller asking for it gets it at once.
TEST_P(ListWindow, CountFollowsTheFirstScreen)
{
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    EXPECT_EQ(list->countText(), QString());
    list->resize(600, 400);
    list->show();
    list->grid()->viewport()->grab();
    QDeadlineTimer deadline(5000);
    while (list->countText().isEmpty() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(list->countText(), QStringLiteral("5 záznamů"));

    std::unique_ptr<TOsobaBrowser> hidden(openBrowser<TOsobaBrowser>());
    EXPECT_EQ(hidden->recordCount(), 5);
    EXPECT_EQ(hidden->countText(), QStringLiteral("5 záznamů"));
}

// Each grid column shows its own field wherever it stands: after the columns
// change places and after the statement reads the fields in another order;
// the roles a delegate asks for together are the roles asked one by one.
TEST_P(ListWindow, GridColumnsShowTheirOwnFields)
{
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    TDBGrid *grid = list->grid();
    TDataSet *ds = list->GetDataSet();
    auto check = [&](const char *when) {
        QAbstractItemModel *model = grid->model();
        ASSERT_EQ(model->columnCount(), 5) << when;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString name = grid->columnAt(c)->fieldName;
            const QModelIndex cell = model->index(1, c);
            EXPECT_EQ(model->data(cell).toString(), ds->displayTextAt(1, ds->findField(name)))
                << when << " " << name.toStdString();
            QModelRoleData roles[] = {QModelRoleData(Qt::DisplayRole), QModelRoleData(Qt::TextAlignmentRole),
                                      QModelRoleData(Qt::FontRole)};
            model->multiData(cell, roles);
            for (const QModelRoleData &role : roles)
                EXPECT_EQ(role.data(), model->data(cell, role.role())) << when << " " << role.role();
        }
    };
    check("opened");
    std::reverse(grid->gridLayout().columns.begin(), grid->gridLayout().columns.end());
    grid->applyLayout();
    check("columns reversed");
    ds->close();
    ds->setSQL(QStringLiteral("select o.Plat, o.Narozen, o.Jmeno, o.Prijmeni, o.Kod from Osoba o"));
    ds->open();
    grid->applyLayout();
    check("fields read in another order");
}

// A column's own text colour is its own: the next column in another colour,
// or in none, does not take it.
TEST_P(ListWindow, GridColumnsPaintTheirOwnTextColours)
{
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    TDBGrid *grid = list->grid();
    grid->gridLayout().columns[1]->fontColor = 0x0000FF; // red, as a TColor
    grid->gridLayout().columns[2]->fontColor = 0xFF0000; // blue
    list->resize(900, 400);
    list->show();
    QApplication::processEvents();
    const QImage image = grid->viewport()->grab().toImage();
    // Which of red, blue or neither the text of a cell of the first row is in.
    auto inkOf = [&](int column) {
        const QRect cell = grid->visualRect(grid->model()->index(0, column)) & image.rect();
        bool red = false, blue = false;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red = red || (c.red() > 150 && c.green() < 90 && c.blue() < 90);
                blue = blue || (c.blue() > 150 && c.red() < 90 && c.green() < 90);
            }
        return red == blue ? QStringLiteral("neither") : red ? QStringLiteral("red") : QStringLiteral("blue");
    };
    EXPECT_EQ(inkOf(0), QStringLiteral("neither"));
    EXPECT_EQ(inkOf(1), QStringLiteral("red"));
    EXPECT_EQ(inkOf(2), QStringLiteral("blue"));
    EXPECT_EQ(inkOf(3), QStringLiteral("neither"));
}

TEST_P(ListWindow, OpensCountsAndRefusesWithoutTheReadRight)
{
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    EXPECT_EQ(list->recordCount(), 5);
    EXPECT_EQ(list->countText(), QStringLiteral("5 záznamů"));
    EXPECT_TRUE(list->GetDataSet()->active());
    EXPECT_EQ(list->GetDataSet()->fieldByName(QStringLiteral("Kod")).origin(), QStringLiteral("o.Kod"));
    list.reset();

    services.readRight = false;
    try {
        openBrowser<TOsobaBrowser>();
        FAIL() << "opened without the read right";
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Na prohlížení záznamů v tabulce: \"Osoby\" nemáte právo!"));
    }
}

TEST_P(ListWindow, RecordFormAddsCopiesEditsAndDeletesWithScriptEvents)
{
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    // Add: the form inserts, BEFORE_POST and AFTER_POST run around the post.
    onModal([](QWidget *form) {
        typeInto(form, "E_Prijmeni", QStringLiteral("Černý"));
        typeInto(form, "E_Narozen", QStringLiteral("0503"));
        static_cast<TAbstractBrowserForm *>(form)->A_OK->trigger();
    });
    list->A_NewRecord->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Osoba where Prijmeni = 'Černý'")).toInt(), 1);
    // "0503" typed into the date: 5 March of this year.
    EXPECT_EQ(scalar(QStringLiteral("select Narozen from Osoba where Prijmeni = 'Černý'")).toDateTime(),
              QDateTime(QDate(QDate::currentDate().year(), 3, 5), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(list->recordCount(), 6);
    EXPECT_TRUE(services.events.contains(QStringLiteral("TOsobaBrowser:BEFORE_POST")));
    EXPECT_TRUE(services.events.contains(QStringLiteral("TOsobaBrowser:AFTER_POST")));
    EXPECT_TRUE(services.events.contains(QStringLiteral("TOsobaForm:CLOSE_REC")));

    // Copy: a new row with the current row's values.
    list->GetDataSet()->locate(QStringLiteral("Prijmeni"), QStringLiteral("Novák"));
    onModal([](QWidget *form) {
        EXPECT_EQ(static_cast<TAbstractBrowserForm *>(form)->GetDataSet()->state(), TDataSetState::Insert);
        typeInto(form, "E_Prijmeni", QStringLiteral("Novák II"));
        static_cast<TAbstractBrowserForm *>(form)->A_OK->trigger();
    });
    list->A_NewRecordFromCopy->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select Jmeno from Osoba where Prijmeni = 'Novák II'")).toString(),
              QStringLiteral("Jan"));

    // Edit the current row.
    list->GetDataSet()->locate(QStringLiteral("Prijmeni"), QStringLiteral("Dvořák"));
    onModal([](QWidget *form) {
        typeInto(form, "E_Jmeno", QStringLiteral("Pavel"));
        static_cast<TAbstractBrowserForm *>(form)->A_OK->trigger();
    });
    list->A_EditRecord->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select Jmeno from Osoba where Prijmeni = 'Dvořák'")).toString(),
              QStringLiteral("Pavel"));

    // Delete, with its events.
    services.events.clear();
    list->GetDataSet()->locate(QStringLiteral("Prijmeni"), QStringLiteral("Svoboda"));
    list->A_DeleteRecord->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Osoba where Prijmeni = 'Svoboda'")).toInt(), 0);
    EXPECT_EQ(services.events, (QStringList{QStringLiteral("TOsobaBrowser:BEFORE_DELETE"),
                                            QStringLiteral("TOsobaBrowser:AFTER_DELETE")}));
    EXPECT_EQ(list->recordCount(), 6);
}

// A date the field refuses stays in its edit: OK refuses it again and keeps
// the form open, instead of saving the date the row had before.
TEST_P(ListWindow, ARefusedDateIsNeverSavedAsThePreviousOne)
{
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    list->GetDataSet()->locate(QStringLiteral("Prijmeni"), QStringLiteral("Dvořák"));
    const QVariant before = scalar(QStringLiteral("select Narozen from Osoba where Prijmeni = 'Dvořák'"));
    bool stayedOpen = false;
    onModal([&](QWidget *widget) {
        auto *form = static_cast<TAbstractBrowserForm *>(widget);
        typeInto(form, "E_Narozen", QStringLiteral("45.13.2020"));
        // The focus leaves the edit: the field refuses the text.
        form->findChild<TDBEdit *>(QStringLiteral("E_Narozen"))->commit();
        messages.clear();
        form->A_OK->trigger();
        stayedOpen = form->isVisible();
        EXPECT_EQ(scalar(QStringLiteral("select Narozen from Osoba where Prijmeni = 'Dvořák'")), before);
        EXPECT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
        typeInto(form, "E_Narozen", QStringLiteral("0503"));
        form->A_OK->trigger();
    });
    list->A_EditRecord->trigger();
    EXPECT_TRUE(stayedOpen) << "OK saved the form with a refused date";
    EXPECT_EQ(scalar(QStringLiteral("select Narozen from Osoba where Prijmeni = 'Dvořák'")).toDateTime(),
              QDateTime(QDate(QDate::currentDate().year(), 3, 5), QTime(0, 0), Qt::UTC));
}

TEST_P(ListWindow, RefusingScriptKeepsTheRowInEditAndChecksAgain)
{
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    services.veto = [](TDataSet *ds) {
        return ds->fieldByName(QStringLiteral("Prijmeni")).asString() == QStringLiteral("Zakázán");
    };
    int vetoes = 0;
    onModal([&](QWidget *widget) {
        auto *form = static_cast<TAbstractBrowserForm *>(widget);
        typeInto(form, "E_Prijmeni", QStringLiteral("Zakázán"));
        form->A_OK->trigger();
        // Still open, the new row in insert, the scripts on.
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->GetDataSet()->state(), TDataSetState::Insert);
        EXPECT_TRUE(form->scriptEvents()->enabled);
        vetoes = int(services.events.count(QStringLiteral("TOsobaBrowser:BEFORE_POST")));
        form->A_OK->trigger(); // refused again: the script still checks
        typeInto(form, "E_Prijmeni", QStringLiteral("Povolen"));
        form->A_OK->trigger();
    });
    list->A_NewRecord->trigger();
    EXPECT_EQ(vetoes, 1);
    EXPECT_EQ(services.events.count(QStringLiteral("TOsobaBrowser:BEFORE_POST")), 3);
    EXPECT_TRUE(messages.contains(QStringLiteral("Skript zakázal zápis.")));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Osoba where Prijmeni = 'Zakázán'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Osoba where Prijmeni = 'Povolen'")).toInt(), 1);
}

TEST_P(ListWindow, UserScriptsRunAroundThePostOfTheRecordForm)
{
    conn->execute(QStringLiteral("create table Stopa (Zapis varchar(80))"));
    auto putScript = [this](const QString &name, const QString &source) {
        TGConfigurationContainer script;
        TScriptManager::StoreSourceCode(script, source);
        TDataSet row(conn.get());
        row.setSQL(QStringLiteral("select * from SYS_SCR where 1 = 0"));
        row.open();
        row.insert();
        row.fieldByName(QStringLiteral("applicationID")).setValue(QStringLiteral("KVORIX"));
        row.fieldByName(QStringLiteral("ScriptCategoryName")).setValue(QStringLiteral("TOsobaBrowser"));
        row.fieldByName(QStringLiteral("ScriptName")).setValue(name);
        storeToBlobField(script, row.fieldByName(QStringLiteral("ScriptCCF")));
        row.post();
    };
    putScript(QStringLiteral("BEFORE_POST kontrola"),
              QStringLiteral("begin if getEventDataSet.FieldByName('Jmeno').AsString = 'Zákaz' then "
                             "RaiseException('Jméno nelze použít!'); end."));
    putScript(QStringLiteral("AFTER_POST stopa"),
              QStringLiteral("begin connection.Execute('INSERT INTO Stopa (Zapis) VALUES (''' + "
                             "getEventDataSet.FieldByName('Prijmeni').AsString + ''')'); end."));
    services.realScripts = true;
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    bool keptInInsert = false;
    onModal([&](QWidget *widget) {
        auto *form = static_cast<TAbstractBrowserForm *>(widget);
        typeInto(form, "E_Prijmeni", QStringLiteral("Malý"));
        typeInto(form, "E_Jmeno", QStringLiteral("Zákaz"));
        form->A_OK->trigger();
        keptInInsert = form->isVisible() && form->GetDataSet()->state() == TDataSetState::Insert;
        typeInto(form, "E_Jmeno", QStringLiteral("Jan"));
        form->A_OK->trigger();
    });
    list->A_NewRecord->trigger();
    EXPECT_TRUE(keptInInsert);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Chyba při provedení skriptu!\nJméno nelze použít!")});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Osoba where Prijmeni = 'Malý'")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select Zapis from Stopa")).toString(), QStringLiteral("Malý"));
}

TEST_P(ListWindow, StornoAnsweredCancelKeepsScriptsOn)
{
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    setMessageHandler([](const TMessageRequest &) -> std::optional<TMsgButton> { return TMsgButton::Cancel; });
    bool stillOn = false;
    onModal([&](QWidget *widget) {
        auto *form = static_cast<TAbstractBrowserForm *>(widget);
        typeInto(form, "E_Jmeno", QStringLiteral("Změněno"));
        form->PostRecord();
        form->GetDataSet()->edit();
        form->GetDataSet()->fieldByName(QStringLiteral("Jmeno")).setAsString(QStringLiteral("Jiné"));
        form->A_Storno->trigger(); // "Zrušit provedené změny?" answered Cancel
        stillOn = form->isVisible() && form->scriptEvents()->enabled;
        form->CancelRecord();
        form->reject();
    });
    list->A_EditRecord->trigger();
    EXPECT_TRUE(stillOn);
}

TEST_P(ListWindow, InsertNeedsTheRightWheneverARowIsInserted)
{
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    services.insertRight = false;
    // Not the active window, and not through its actions: still refused.
    try {
        list->GetDataSet()->insert();
        FAIL() << "inserted without the right";
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Na vkládání nových záznamů do tabulky: \"Osoby\" nemáte právo!"));
    }
    EXPECT_EQ(list->GetDataSet()->state(), TDataSetState::Browse);
}

TEST_P(ListWindow, QuickSearchSelectsAndLocatesWithTypedTextAsAValue)
{
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    list->StartQuickSearch();
    list->quickSearchEdit()->setText(QStringLiteral("nov"));
    list->ExecuteQuickSearch();
    EXPECT_EQ(list->recordCount(), 2);
    // The selection in force is marked beside the filter, its text in sight;
    // "Obnovit" ends it and shows every row again.
    EXPECT_FALSE(list->quickSearchMark()->isHidden());
    EXPECT_EQ(list->quickSearchMark()->text(), QStringLiteral("výběr „nov“"));
    list->GetDataSet()->first();
    list->grid()->setFocus();
    EXPECT_FALSE(list->quickSearchPanel()->isHidden());
    EXPECT_EQ(list->quickSearchEdit()->text(), QStringLiteral("nov"));
    list->A_Refresh->trigger();
    EXPECT_EQ(list->recordCount(), 5);
    EXPECT_TRUE(list->quickSearchMark()->isHidden());
    EXPECT_TRUE(list->quickSearchPanel()->isHidden());
    EXPECT_TRUE(list->quickSearchCondition().isEmpty());
    list->StartQuickSearch();
    list->quickSearchEdit()->setText(QStringLiteral("nov"));
    list->ExecuteQuickSearch();
    EXPECT_EQ(list->recordCount(), 2);
    list->quickSearchSubstring()->setChecked(true);
    list->quickSearchEdit()->setText(QStringLiteral("ák"));
    list->ExecuteQuickSearch();
    EXPECT_EQ(list->recordCount(), 3); // Novák, Nováková, Dvořák
    for (const char *hostile : {"x' OR '1'='1", "%", "' ) or (1=1 --"}) {
        list->quickSearchEdit()->setText(QString::fromUtf8(hostile));
        list->ExecuteQuickSearch();
        EXPECT_EQ(list->recordCount(), 0) << hostile;
    }
    list->quickSearchEdit()->setText(QStringLiteral("O'N"));
    list->quickSearchSubstring()->setChecked(false);
    list->ExecuteQuickSearch();
    EXPECT_EQ(list->recordCount(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

    // Location: the statement stays, the cursor moves.
    list->disableQuickSearch();
    EXPECT_EQ(list->recordCount(), 5);
    list->locationClicked();
    list->quickSearchLocation()->setChecked(true);
    TGConfigurationContainer *orders = list->orderSettings()->container();
    ASSERT_TRUE(orders);
    QString name = QStringLiteral("Příjmení");
    list->orderSettings()->createSetting(name);
    list->orderSettings()->storeOrder(name, QStringLiteral("o.Prijmeni"));
    list->ActivateOrder();
    list->quickSearchEdit()->setText(QStringLiteral("sv"));
    list->ExecuteQuickSearch();
    EXPECT_EQ(list->GetDataSet()->fieldByName(QStringLiteral("Prijmeni")).asString(), QStringLiteral("Svoboda"));
    EXPECT_EQ(list->recordCount(), 5);
}

TEST_P(ListWindow, NamedFilterNarrowsTheRowsAndAFaultyOneKeepsTheFilterBefore)
{
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    list->filter()->insertFilter(QStringLiteral("Novákovi"),
                                 *fieldConditionFilter(QStringLiteral("Prijmeni"), foStarts, QStringLiteral("Nov")), false);
    list->BuildFilterMenu();
    ASSERT_EQ(list->filterMenu()->actions().size(), 2);
    list->FilterMenuItemClick(list->filterMenu()->actions().at(1));
    EXPECT_EQ(list->recordCount(), 2);
    EXPECT_EQ(list->labelFilterSetting()->text(), QStringLiteral("Novákovi"));

    // An own condition the database refuses, chosen from the menu: the rows
    // stay with the filter that selected them, named beside the list, checked
    // in its menu and still in force at the next activation.
    list->filter()->insertFilter(QStringLiteral("Chybný"), *ownConditionFilter(QStringLiteral("Neni = 1")), false);
    list->BuildFilterMenu();
    QAction *wrong = nullptr;
    for (QAction *a : list->filterMenu()->actions())
        if (a->text().remove(u'&') == QStringLiteral("Chybný"))
            wrong = a;
    ASSERT_TRUE(wrong);
    wrong->trigger();
    EXPECT_EQ(list->recordCount(), 2);
    EXPECT_TRUE(messages.contains(QStringLiteral("Filtr: \"Chybný\" je zadán chybně. Filtr není aktivován!")));
    EXPECT_EQ(list->filter()->GetActualFilterName(), QStringLiteral("Novákovi"));
    EXPECT_EQ(list->labelFilterSetting()->text(), QStringLiteral("Novákovi"));
    QStringList checked;
    for (QAction *a : list->filterMenu()->actions())
        if (a->isChecked())
            checked << a->text().remove(u'&');
    EXPECT_EQ(checked, QStringList{QStringLiteral("Novákovi")});
    list->ActivateFilter();
    EXPECT_EQ(list->recordCount(), 2);
}

// A filter with an own condition runs in the window's statement under its
// guard: it is tested only on the rows of the restriction (a value of a
// hidden row that would make it fail changes nothing: only the smallest
// integer's absolute value overflows), and when the database fails on a row
// the user sees, the window says the fixed text, never the database's.
TEST_P(ListWindow, AnOwnConditionRunsUnderItsGuard)
{
    services.restrictPersons(QStringLiteral("(Osoba.Kod <> 5)"), firebird() ? dbpInterBase : dbpSQLite);
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    list->filter()->insertFilter(
        QStringLiteral("Vlastní"),
        *ownConditionFilter(QStringLiteral("abs(o.Kod - 5 - 9223372036854775807 - 1) > 0")),
        false);
    list->filter()->SetActualFilterName(QStringLiteral("Vlastní"));
    list->ActivateFilter();
    EXPECT_EQ(list->filter()->GetActualFilterName(), QStringLiteral("Vlastní"));
    EXPECT_EQ(list->recordCount(), 4);
    EXPECT_NE(list->GetDataSet()->userSQLGuard(), nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

    list->filter()->insertFilter(QStringLiteral("Chybný"),
                                 *ownConditionFilter(QStringLiteral("abs(o.Kod - 1 - 9223372036854775807 - 1) > 0")),
                                 false);
    list->filter()->SetActualFilterName(QStringLiteral("Chybný"));
    list->ActivateFilter();
    EXPECT_EQ(list->filter()->GetActualFilterName(), QStringLiteral("Vlastní"));
    EXPECT_EQ(list->recordCount(), 4);
    const QString shown = messages.join(u'|');
    EXPECT_TRUE(shown.contains(ownConditionFailureMessage())) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("overflow"))) << shown.toStdString();
    // Without an own condition the statement runs unguarded again.
    list->filter()->SetActualFilterName(QString());
    list->ActivateFilter();
    EXPECT_EQ(list->GetDataSet()->userSQLGuard(), nullptr);
}

TEST_P(ListWindow, TitleDoubleClickOrdersAndReverses)
{
    // Names that the order of code points puts elsewhere than Czech does.
    for (const char *name : {"Čech", "Chalupa"})
        conn->execute(QStringLiteral("insert into Osoba (Prijmeni, Jmeno, Narozen, Plat) values (:p, 'X', :n, 1)"),
                      {QString::fromUtf8(name), QStringLiteral("2000-01-01 00:00:00.000")});
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    TExtendedColumn *column = nullptr;
    for (auto &c : list->grid()->gridLayout().columns)
        if (c->fieldName == QLatin1String("Prijmeni"))
            column = c.get();
    ASSERT_TRUE(column);
    list->OrderByColumn(column);
    EXPECT_EQ(list->currentOrder(), QStringLiteral("o.Prijmeni"));
    // Rows equal in the name come in the order of their key (its position).
    EXPECT_TRUE(list->GetDataSet()->sql().endsWith(QStringLiteral("order by ") + nameOrderItem(*conn, QStringLiteral("o.Prijmeni"))
                                                   + QStringLiteral(", 1")))
        << list->GetDataSet()->sql().toStdString();
    QStringList names;
    for (list->GetDataSet()->first(); !list->GetDataSet()->eof(); list->GetDataSet()->next())
        names << list->GetDataSet()->fieldByName(QStringLiteral("Prijmeni")).asString();
    EXPECT_EQ(names, (QStringList{"Čech", "Dvořák", "Chalupa", "Novák", "Nováková", "O'Neil", "Svoboda"}));
    EXPECT_EQ(list->grid()->underlinedField(), QStringLiteral("Prijmeni"));
    list->OrderByColumn(column);
    EXPECT_EQ(list->currentOrder(), QStringLiteral("o.Prijmeni desc"));
    EXPECT_EQ(list->labelOrderSetting()->text(), column->titleCaption + QStringLiteral("_1"));
    list->OrderByColumn(column);
    EXPECT_EQ(list->currentOrder(), QStringLiteral("o.Prijmeni"));
    EXPECT_EQ(list->orderMenu()->actions().size(), 2);
}

TEST_P(ListWindow, RowRestrictionStaysWhenTheSavedStatementFails)
{
    services.restrictPersons(QStringLiteral("(Osoba.Kod <> 2)"), firebird() ? dbpInterBase : dbpSQLite);
    {
        std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
        EXPECT_EQ(list->recordCount(), 4);
        QString name = QStringLiteral("Špatné");
        list->orderSettings()->createSetting(name);
        list->orderSettings()->storeOrder(name, QStringLiteral("o.Neexistuje"));
    }
    messages.clear();
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    // The saved order does not open: the list falls back to its own
    // statement, still restricted.
    EXPECT_EQ(list->recordCount(), 4);
    EXPECT_TRUE(list->GetDataSet()->restrictedTables());
    EXPECT_FALSE(list->GetDataSet()->locate(QStringLiteral("Kod"), 2));
}

TEST_P(ListWindow, NestedListPostsWithItsRecord)
{
    registerFormClass<TOsobaPagesBrowser>();
    std::unique_ptr<TOsobaPagesBrowser> list(openBrowser<TOsobaPagesBrowser>());
    list->GetDataSet()->locate(QStringLiteral("Kod"), 1);
    onModal([](QWidget *widget) {
        auto *form = static_cast<TOsobaPagesForm *>(widget);
        ASSERT_TRUE(form->cards);
        TDataSet *cards = form->cards->GetDataSet();
        EXPECT_EQ(cards->recordCount(), 1);
        form->pageControl()->setCurrentWidget(form->cardsPage);
        EXPECT_FALSE(form->A_NewRecord->isEnabled()); // the record's actions are off on a detail page
        cards->append();
        cards->fieldByName(QStringLiteral("Kod")).setAsInteger(1);
        cards->fieldByName(QStringLiteral("Cislo")).setAsString(QStringLiteral("B-2"));
        form->A_OK->trigger();
    });
    list->A_EditRecord->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Karta where Kod = 1")).toInt(), 2);
}

INSTANTIATE_TEST_SUITE_P(SQLite, ListWindow, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace

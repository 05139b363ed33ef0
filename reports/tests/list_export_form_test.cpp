// The export window of a list offscreen: definitions made in the editor,
// copied, edited and deleted; an export run to a text file over all rows and
// over the grid's selected rows; the buttons a user without rights keeps. The
// window is kept as kvorix-list-exports.png in $KVORIX_SCREENSHOT_DIR.
#include "ExportDefinition.h"
#include "GMessags.h"
#include "KeptPicture.h"
#include "ReportsTestSupport.h"
#include "TConnection.h"
#include "TDataSetModel.h"
#include "TEditExportForm.h"
#include "TListExportForm.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTextStream>

using namespace ExportDefinition;

namespace {


class ListExportFormTest : public ReportsDbTest {
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fillPersons();
        addUser(QStringLiteral("NOVAK"));
        ds = persons();
        previousMessages = setMessageHandler([this](const TMessageRequest &r) -> std::optional<TMsgButton> {
            messages << r.text;
            return r.defaultButton;
        });
        savedAsk = TEditExportForm::askFileName;
        savedOpen = TEditExportForm::openFile;
        TEditExportForm::askFileName = [this](QWidget *, int kind, const QString &) {
            asked << kind;
            return dir.filePath(QStringLiteral("export.txt"));
        };
        TEditExportForm::openFile = [](const QString &) {};
    }
    void TearDown() override
    {
        TEditExportForm::askFileName = savedAsk;
        TEditExportForm::openFile = savedOpen;
        setMessageHandler(previousMessages);
        ds.reset();
        ReportsDbTest::TearDown();
    }
    // The next definition editor chooses the fields and the kind, then saves (or cancels).
    static void answerEditor(const QStringList &fields, int kind, bool save = true)
    {
        onNextModal([fields, kind, save](QDialog &modal) {
            auto *editor = qobject_cast<TEditExportForm *>(&modal);
            if (!editor)
                return false;
            if (!fields.isEmpty()) {
                editor->removeAll();
                for (const QString &field : fields) {
                    const auto &available = editor->editing().available();
                    for (int i = 0; i < available.size(); ++i)
                        if (available[i].label.compare(field, Qt::CaseInsensitive) == 0)
                            editor->editing().addFields({i});
                }
            }
            editor->pages()->setCurrentIndex(qMin(kind, int(ekTextFile)));
            setIntegerSetting(editor->editing().definition(), kTypeOfExport, kind);
            setBooleanSetting(editor->editing().definition(), kTextUTF8, true);
            if (save)
                editor->saveButton()->click();
            else
                editor->reject();
            return true;
        });
    }
    QStringList names(const TListExportForm &form)
    {
        QStringList result;
        for (const TListExportRow &row : form.rows())
            result << row.user + QLatin1Char('/') + row.name;
        result.sort();
        return result;
    }
    QStringList exportedLines()
    {
        QFile file(dir.filePath(QStringLiteral("export.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no file>")};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        // The title line names the fields (Firebird names them in capitals).
        if (!lines.isEmpty())
            lines[0] = lines[0].toUpper();
        return lines;
    }
    bool enabled(TListExportForm &form, const char *button)
    {
        return form.findChild<QPushButton *>(QLatin1String(button))->isEnabled();
    }

    std::unique_ptr<TDataSet> ds;
    TMessageHandler previousMessages;
    QStringList messages;
    decltype(TEditExportForm::askFileName) savedAsk;
    std::function<void(const QString &)> savedOpen;
    QList<int> asked;
    QTemporaryDir dir;
};

TEST_P(ListExportFormTest, MakesCopiesEditsRunsAndDeletesADefinition)
{
    TDataSetModel model(ds.get());
    QTableView grid;
    grid.setModel(&model);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::MultiSelection);
    TListExportForm form(nullptr, kBrowser, *ds, &grid);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Seznam sestav pro export"));
    EXPECT_FALSE(form.currentRow());
    EXPECT_FALSE(enabled(form, "A_Export"));
    EXPECT_TRUE(enabled(form, "A_New"));

    // New: the name is asked (an empty one refused first), the editor saves the columns.
    answerInputs({QString(), QStringLiteral("Příjmení a hodiny")});
    answerEditor({QStringLiteral("Prijmeni"), QStringLiteral("Hodiny")}, ekTextFile);
    form.newExport();
    EXPECT_TRUE(messages.contains(QStringLiteral("Název sestavy musí být zadán!")));
    ASSERT_TRUE(form.currentRow());
    EXPECT_EQ(form.currentRow()->name, QStringLiteral("Příjmení a hodiny"));
    EXPECT_EQ(form.currentRow()->user, QStringLiteral("NOVAK"));
    EXPECT_TRUE(enabled(form, "A_Export"));

    // Run over all rows, then over the rows selected in the list's grid.
    form.runExport();
    EXPECT_EQ(messages.last(), QStringLiteral("Provést export do \"Textový soubor\" ?"));
    EXPECT_EQ(asked, QList<int>{ekTextFile});
    EXPECT_EQ(exportedLines(), (QStringList{"PRIJMENI;HODINY", "Novák;8", "Svoboda;4", "Dvořák;6"}));
    grid.selectionModel()->select(model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid.selectionModel()->select(model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    form.setOnlySelected(true);
    form.runExport();
    EXPECT_EQ(exportedLines(), (QStringList{"PRIJMENI;HODINY", "Novák;8", "Dvořák;6"}));

    // A copy asks a new name (the taken one refused) and keeps the columns.
    answerInputs({QStringLiteral("Příjmení a hodiny"), QStringLiteral("Kopie")});
    answerEditor({}, ekTextFile);
    form.newExportAsCopy();
    EXPECT_EQ(messages.last(), QStringLiteral("Sestava s takovým názvem, pro daného uživatele, již existuje!"));
    EXPECT_EQ(names(form), (QStringList{"NOVAK/Kopie", "NOVAK/Příjmení a hodiny"}));

    // Edit: only Prijmeni stays; the next export writes one column.
    answerEditor({QStringLiteral("Prijmeni")}, ekTextFile);
    form.editExport();
    form.setOnlySelected(false);
    form.runExport();
    EXPECT_EQ(exportedLines(), (QStringList{"PRIJMENI", "Novák", "Svoboda", "Dvořák"}));
    // A cancelled edit changes nothing.
    answerEditor({QStringLiteral("Kod")}, ekTextFile, false);
    form.editExport();
    form.runExport();
    EXPECT_EQ(exportedLines(), (QStringList{"PRIJMENI", "Novák", "Svoboda", "Dvořák"}));

    form.show();
    keepPicture(form.grab().toImage(), QStringLiteral("kvorix-list-exports.png"));

    form.deleteExport();
    EXPECT_EQ(messages.last(), QStringLiteral("Opravdu si přejete zrušit sestavu s názvem: \"Kopie\" ?"));
    EXPECT_EQ(names(form), QStringList{"NOVAK/Příjmení a hodiny"});
}

TEST_P(ListExportFormTest, AFailedStoreIsShownAndADBFExportWritesNothing)
{
    TListExportForm form(nullptr, kBrowser, *ds, nullptr);
    // The database refuses the row (its name is longer than the column takes on
    // Firebird; on SQLite a trigger stands in for the refusal).
    if (!firebird())
        conn->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON SYS_EXPT "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    else
        conn->execute(QStringLiteral("ALTER TABLE SYS_EXPT ADD CONSTRAINT refuse CHECK (ReportName <> 'Dbf')"));
    answerInput(QStringLiteral("Dbf"));
    answerEditor({QStringLiteral("Kod")}, ekDBF);
    const int before = int(messages.size());
    form.findChild<QPushButton *>(QStringLiteral("A_New"))->click();
    ASSERT_GT(messages.size(), before) << "the refusal is shown";
    EXPECT_TRUE(form.rows().empty());

    conn->execute(firebird() ? QStringLiteral("ALTER TABLE SYS_EXPT DROP CONSTRAINT refuse")
                             : QStringLiteral("DROP TRIGGER refuse"));
    answerInput(QStringLiteral("Dbf"));
    answerEditor({QStringLiteral("Kod")}, ekDBF);
    form.newExport();
    ASSERT_TRUE(form.currentRow());
    form.runExport();
    EXPECT_EQ(messages.last(), QStringLiteral("Provést export do \"DBF-soubor\" ?"));
    EXPECT_TRUE(asked.isEmpty());
}

TEST_P(ListExportFormTest, AnotherUsersDefinitionIsRunButNotChanged)
{
    TGConfigurationContainer definition;
    definition.setIsUnSortedContainer(true);
    definition.currentSetInteger(QStringLiteral("TypeOfExport"), ekTextFile, true);
    addUser(QStringLiteral("DVORAK"));
    conn->execute(QStringLiteral("INSERT INTO SYS_EXPT (applicationID, UserName, BrowserClassName, ReportName, "
                                 "ReportCcf, GPublic) VALUES (?, ?, ?, ?, ?, ?)"),
                  {session.appID, QStringLiteral("DVORAK"), kBrowser, QStringLiteral("Sdílená"),
                   definition.saveToByteArray(), 1});
    {
        TListExportForm form(nullptr, kBrowser, *ds, nullptr);
        EXPECT_FALSE(form.findChild<QCheckBox *>(QStringLiteral("CheckBoxJenVlastni"))->isHidden());
        ASSERT_TRUE(form.currentRow());
        EXPECT_TRUE(enabled(form, "A_Edit"));
        EXPECT_TRUE(enabled(form, "A_Export"));
        EXPECT_FALSE(enabled(form, "A_Rename"));
        EXPECT_FALSE(enabled(form, "A_Delete"));
        // Nor is its public flag his to change.
        form.togglePublic();
        EXPECT_EQ(form.rows().front().isPublic, 1);
        // The editor opens without saving for him.
        onNextModal([](QDialog &modal) {
            auto *editor = qobject_cast<TEditExportForm *>(&modal);
            if (!editor)
                return false;
            EXPECT_FALSE(editor->saveButton()->isEnabled());
            editor->reject();
            return true;
        });
        form.editExport();
        // Only his own: the shared one goes out of the list, and the choice is kept.
        form.setOwnOnly(true);
        EXPECT_TRUE(form.rows().empty());
        EXPECT_FALSE(enabled(form, "A_Export"));
    }
    EXPECT_TRUE(session.settings.currentGetBooleanDefault(QStringLiteral("ShowOnlyOwnExportReports"), false));
    // Under a single password the box is hidden and the implicit user's rows are listed.
    session.security = 1;
    TListExportForm form(nullptr, kBrowser, *ds, nullptr);
    EXPECT_TRUE(form.findChild<QCheckBox *>(QStringLiteral("CheckBoxJenVlastni"))->isHidden());
    EXPECT_TRUE(form.rows().empty());
}

REPORTS_DB_TEST_SUITE(ListExportFormTest);

} // namespace

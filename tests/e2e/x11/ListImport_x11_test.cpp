// A clerk stops an XML import of the persons list with Escape: the progress
// window the import shows takes the keyboard from the disabled main window,
// Escape presses its Storno while the file is still being read, the program
// says the import was stopped, nothing of the file is in the table, and the
// list has the keyboard again.

#include "ClerkAtTheKeyboard.h"

#include "ProgressWindows.h"
#include "TCSB_Osoba.h"
#include "TDBGrid.h"
#include "TDataSet.h"
#include "TMainWindow_SK.h"
#include "TPersonStore.h"

#include <QDate>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace {

using namespace kvorix::testkit;

class ListImportJourney : public ClerkJourney {};

// The file of the list's export with its one row repeated, so that reading it
// takes far longer than the keys take to arrive.
void repeatTheRow(const QString &file, int times)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    f.close();
    const qsizetype row = xml.indexOf("<z:row ");
    ASSERT_GE(row, 0);
    const qsizetype rowEnd = xml.indexOf("/>", row) + 2;
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(xml.left(row));
    const QByteArray one = xml.mid(row, rowEnd - row) + '\n';
    for (int i = 0; i < times; ++i)
        f.write(one);
    f.write(xml.mid(rowEnd));
}

TEST_P(ListImportJourney, EscapeStopsAnXMLImportWhileTheFileIsReadAndTheListHasTheKeyboardAgain)
{
    TCSB_Osoba *list = openPersonsList();
    ASSERT_TRUE(list);
    TPersonEntry entry;
    entry.rc = QStringLiteral("8101");
    entry.jmeno = QStringLiteral("Hana");
    entry.prijmeni = QStringLiteral("Novotna");
    entry.datumNastupu = QDate::currentDate();
    entry.kodKarty = QStringLiteral("H-8101");
    list->store().save(entry, QString(), QDate::currentDate());
    list->Refresh();

    const QString file = home() + QStringLiteral("/osoby.xml");
    const auto savedAsk = TAbstractBrowser::askFileName;
    TAbstractBrowser::askFileName = [&](QWidget *, bool, const QString &, const QString &) { return file; };
    list->A_ExportToXMLFile->trigger();
    repeatTheRow(file, 200000);
    const QStringList before = rows(QStringLiteral("select RC from Osoba order by RC"));
    click(list->grid()->viewport());
    ASSERT_TRUE(waitUntil([list] { return hasKeyboard(list->grid()); }));

    // Escape once the progress window has the keyboard, while it reads the file.
    bool escaped = false;
    QString detail;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget *progress = shownProgressWindow();
        if (escaped || !progress || !progress->isActiveWindow())
            return;
        for (QLabel *label : progress->findChildren<QLabel *>())
            detail += label->text();
        escaped = true;
        keys(QStringLiteral("Escape"));
    });
    user.start();
    const QString told = answerMessage([list] { list->A_ImportFromXMLFile->trigger(); }, QStringLiteral("Return"));
    user.stop();
    TAbstractBrowser::askFileName = savedAsk;

    EXPECT_TRUE(escaped) << "the progress window never took the keyboard";
    EXPECT_TRUE(detail.contains(QStringLiteral("Načítání souboru"))) << detail.toStdString();
    EXPECT_EQ(told, QStringLiteral("Import souboru byl přerušen. Nebyl načten žádný záznam."));
    EXPECT_EQ(rows(QStringLiteral("select RC from Osoba order by RC")), before);
    EXPECT_EQ(shownProgressWindow(), nullptr);
    EXPECT_TRUE(waitUntil([list] { return hasKeyboard(list->grid()); })) << "the list did not get the keyboard back";
    EXPECT_TRUE(running());
}

INSTANTIATE_TEST_SUITE_P(Db, ListImportJourney, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace

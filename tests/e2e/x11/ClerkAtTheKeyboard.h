#pragma once
// The program of ProgramRun used as a clerk uses it: keys typed and the mouse
// clicked through the X server (XInput), message boxes and dialogs shown and
// answered by keys, and every wait bounded and generous (a loaded machine is
// slow, never stuck). The user's home and the working folder are a folder of
// the test (printed PDF files and exports land there); the desktop's opening
// of a file is stood in for and recorded.

#include "DesktopOpener.h"
#include "ProgramRun.h"
#include "XInput.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

class QTimer;
class TCSB_Osoba;
class TTScriptManagerForm;

class ClerkJourney : public ProgramRun {
protected:
    void SetUp() override;
    void TearDown() override;
    // The program's command line.
    virtual QStringList arguments() const { return {}; }
    // Starts the program before the clerk's first key: on the test's database.
    virtual ::testing::AssertionResult startProgram() { return startOnTestDatabase(arguments()); }

    static constexpr int kWait = kvorix::testkit::kInputWait;

    // Steps for a modal window of that object or class name (any with an empty name).
    struct ModalStep {
        QString name;
        std::function<void(QWidget *)> steps;
    };
    // Runs the steps on each modal window in turn as the trigger's work opens
    // them (one after another, or one over another), and waits until the last
    // is closed; a window left open by failed steps is rejected.
    static ::testing::AssertionResult throughModals(const std::function<void()> &trigger,
                                                    const QList<ModalStep> &windows);
    static ::testing::AssertionResult throughModal(const QString &name, const std::function<void()> &trigger,
                                                   const std::function<void(QWidget *)> &steps)
    {
        return throughModals(trigger, {{name, steps}});
    }
    // Answers the message box the trigger shows with the keys given; answers its text.
    static QString answerMessage(const std::function<void()> &trigger, const QString &answerKeys);

    // Rows of a query on the program's connection, columns joined by "|".
    QStringList rows(const QString &sql);
    // The text of a PDF file (pdftotext), empty when it cannot be read.
    static QString pdfText(const QString &file);
    // The text of the first sheet of an .xlsx file, shared strings included.
    static QString sheetText(const QString &file);

    // The persons list, opened from the menu "Seznamy" by keys and shown with
    // its rows; null (and a failure) when it did not open.
    TCSB_Osoba *openPersonsList();
    // Persons written straight into the database: "R000001" to the count given.
    void addManyPersons(int count);
    // In the list's exports window (Ctrl+E): a new definition of every field
    // for the spreadsheet, its offered name taken with Enter.
    static void newSpreadsheetExportOfAllFields(QWidget *exportsWindow);
    // The list with the keyboard exported by Ctrl+E: a new spreadsheet export
    // of every field run after its question (Enter) into the file the file
    // dialog offers (Enter); the question's text and the offered folder
    // answered. The exports window kept as a picture of that name, if given.
    void exportToSpreadsheet(QString &question, QString &offered, const QString &picture = QString());
    // The report of that title printed from the report manager (opened by the
    // mouse from the menu "Výstupy") through the print dialog, whose file is
    // accepted with Enter; answers the PDF's text. The report manager kept as
    // a picture of that name, if given, once the report is chosen.
    QString printFromReportManager(const QString &title, const QString &picture = QString());
    // The script manager, opened from the system menu's database menu by keys
    // (an administrator started with /maintenance); null when it did not open.
    TTScriptManagerForm *openScriptManager();

    // Watches the long work that starts meanwhile: when its progress window
    // shows, how long until the screen shows it painted; once it is painted
    // and has the keyboard, a real click on its Storno.
    class ProgressStorno {
    public:
        ProgressStorno();
        ~ProgressStorno();
        void start();
        bool shown() const { return m_sinceShown.isValid(); }
        qint64 paintedAfter() const { return m_paintedAfter; }
        bool clicked() const { return m_clicked; }

    private:
        QTimer *m_timer;
        QElapsedTimer m_sinceShown;
        qint64 m_paintedAfter = -1;
        bool m_clicked = false;
    };

    QString home() const { return m_userHome.path(); }
    DesktopOpener desktop;

private:
    // A message box nobody answers is a failure, never a hung test.
    void watchForUnansweredMessages();
    QPointer<QTimer> m_watchdog;
    QTemporaryDir m_userHome;
    QByteArray m_previousUserHome;
    QString m_previousFolder;
};

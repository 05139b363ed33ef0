#pragma once
// What the report manager asks of the running program beyond the report
// session: the report-manager rights of the logged-in user (which categories
// and reports he sees), his row restriction of a category's rows, the switch
// "FastRM", and the questions and dialogs the model's operations show. The
// program installs services built on its security object and its windows;
// until then the base answers: no category or report is granted by right
// (public and own ones stay visible), nothing is restricted, every question
// is answered No and every input is cancelled.

#include "RestrictedTableCopies.h"

#include <QString>
#include <functional>

#include <QList>
#include <QStringList>
#include <memory>
#include <utility>

class TDataSet;
class TGException;
class TFavouriteReport;
class TGConfigurationContainer;
class TReport;
class TReportCategory;

class TReportManagerServices {
public:
    virtual ~TReportManagerServices() = default;

    static TReportManagerServices &instance();
    // Installs services (not owned); none goes back to the base ones. Answers
    // the ones replaced.
    static TReportManagerServices *install(TReportManagerServices *services);

    // "Visible" under the manager number and category in the user's rights.
    virtual bool categoryVisible(int managerNumber, const QString &category) const;
    // The report's Boolean in the category's "ReportRightList".
    virtual bool reportVisible(int managerNumber, const QString &category, const QString &report) const;
    // The user's row restriction table by table, whatever a category's
    // statement reads: the data set that runs it reads under it
    // (TDataSet::setRestrictedTables); none when he has none
    // (TBrowserServices::restrictedTables).
    virtual std::shared_ptr<const TRestrictedTables> restrictedTables() const;
    // Display labels of the data set's fields from the structure definition.
    virtual void labelFields(TDataSet &dataSet) const;
    // The switch "FastRM" of the command line.
    virtual bool fastRM() const;

    // A question with Yes and No, No the default.
    virtual bool confirm(const QString &question);
    // The text input dialog; false when cancelled.
    virtual bool inputText(const QString &caption, const QString &prompt, int maxLength, QString &text);
    virtual void errorBox(const QString &message);
    // Asks a title (at most 40 characters) until the name made of it
    // (reportManagerTitleToName) may be taken: an empty name shows
    // emptyMessage, a taken one the text taken answers (empty when the name is
    // free) and "Zadejte jiný název.". False when cancelled, or when the name
    // is keptName (a rename that changes nothing).
    bool askFreeTitle(const QString &caption, const QString &prompt, QString &title, QString &name,
                      const QString &emptyMessage, const std::function<QString(const QString &name)> &taken,
                      const QString &keptName = QString());
    // An error that the operation shows and swallows.
    virtual void showException(const QString &message);
    // The user's own Storno of a report, shown as information.
    virtual void showCancelled(const QString &message);
    // A failure the operation shows and swallows: the user's own Storno
    // (TCancelledByUser) as information, anything else as an error.
    void showFailure(const TGException &e);
    // The properties dialog of a category or report over the settings
    // container (none for a category); true when confirmed.
    virtual bool editProperties(TReportCategory *category, TReport *report, TGConfigurationContainer *settings);
    // The category's SQL dialog; true when confirmed.
    virtual bool editCategorySQL(TReportCategory &category, const TGConfigurationContainer *variables);
    // The favourite's properties dialog (copies, print-only-sums, note); true when saved.
    virtual bool editFavouriteProperties(TFavouriteReport &favourite);

    // An export report: its definition run over the rows of the data set (the
    // user chooses the file), and its definition editor (true when saved).
    virtual void runExport(TDataSet &dataSet, const TGConfigurationContainer &definition);
    virtual bool editExportDefinition(TDataSet &dataSet, const QString &title, TGConfigurationContainer &definition,
                                      bool canSave);

    // A record of the event log in the category "Manažer sestav".
    virtual void addRecordToLog(const QString &description, const QString &comment);
    // The ".RMR"/".RMC" files to import, starting in the folder; none when cancelled.
    virtual QStringList chooseImportFiles(const QString &initialFolder);
    // The folder to write files into; empty when cancelled.
    virtual QString chooseFolder(const QString &initialFolder);
    // The one print dialog of a run of several reports: false when cancelled,
    // else the index of the printer chosen.
    virtual bool choosePrinter(int &printerIndex);
};

inline const QString kReportManagerLogCategory = QStringLiteral("Manažer sestav");

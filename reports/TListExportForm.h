#pragma once
// The export window of a list, "Seznam sestav pro export": the list's export
// definitions (TListExportList decides which rows, who changes them and how
// they are stored), created, copied, edited, renamed and deleted here, and run
// over the list's rows, all shown or only those selected in the list's grid.
// The definition editor and the writer are the list framework's.

#include "TAbstractDBForm.h"
#include "TListExportList.h"

#include <QHash>
#include <memory>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QTableView;
class QTableWidget;
class TDataSet;
class TDataSetMover;
class TExportWriter;
class TRowSelection;

class TListExportForm : public TAbstractDBForm {
    Q_OBJECT
public:
    // The grid (may be none) gives the selected rows and the columns' looks.
    TListExportForm(QWidget *owner, const QString &browserClassName, TDataSet &dataSet, QTableView *grid);
    ~TListExportForm() override;

    const TListExportList &list() const { return m_list; }
    const std::vector<TListExportRow> &rows() const { return m_rows; }
    // The current row, nullptr for an empty list.
    const TListExportRow *currentRow() const;
    void selectExport(const QString &user, const QString &name);
    TListExportActions currentActions() const { return m_list.actions(currentRow()); }
    TExportWriter &writer() { return *m_writer; }

    // The actions (each shows its own errors).
    void newExport();
    void newExportAsCopy();
    void editExport();
    void renameExport();
    void deleteExport();
    void runExport();
    void setOwnOnly(bool ownOnly);
    void setOnlySelected(bool onlySelected);
    void togglePublic();

protected:
    void done(int result) override;

private:
    void refresh(const QString &user = QString(), const QString &name = QString());
    void updateActions();
    void run(const std::function<void()> &action);
    // Asks a name until it is free; false when cancelled. Each retry starts from restart.
    bool askNewName(const QString &caption, QString &name, const QString &restart);
    // Edits a copy of the definition and stores it as a new one of the user.
    void editAndAppend(TGConfigurationContainer &definition, const QString &name);

    TListExportList m_list;
    std::vector<TListExportRow> m_rows;
    std::unique_ptr<TRowSelection> m_selection;
    std::unique_ptr<TDataSetMover> m_mover;
    std::unique_ptr<TExportWriter> m_writer;
    QTableWidget *m_table = nullptr;
    QCheckBox *m_ownOnly = nullptr;
    QRadioButton *m_selected = nullptr;
    QRadioButton *m_shown = nullptr;
    QHash<QString, QPushButton *> m_buttons;
};

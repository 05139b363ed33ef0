#pragma once
// "Import seznamu z textového souboru": rows appended to a list's table from
// a text file by a field list (TTextImport), the file and the list kept in the
// list's "ImportZTextu" settings:
//   "ZobrazitNastaveni"       the field-list panel is shown
//   "VstupniSoubor"           the last input file
//   "NastaveniSloupcu"        the field list typed by the user
//   "NacistSloupceZeSouboru"  the field list is the file's first line

#include "TAbstractDBForm.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class TBrowserScriptEvents;
class TGConfigurationContainer;

class TImportTextForm : public TAbstractDBForm {
    Q_OBJECT
public:
    TImportTextForm(QWidget *owner, TGConfigurationContainer *settings, const QString &defaultFieldList,
                    const QString &tableName, TBrowserScriptEvents *events = nullptr);

    // Shows the dialog modally; true when a file was imported.
    static bool execute(QWidget *owner, const QString &tableName, TGConfigurationContainer *settings,
                        const QString &defaultFieldList, TBrowserScriptEvents *events = nullptr);

    QLineEdit *fileEdit() const { return m_file; }
    QLineEdit *fieldListEdit() const { return m_fieldList; }
    QCheckBox *fromFirstLine() const { return m_fromFile; }
    QPushButton *importButton() const { return m_import; }

    // Imports the file (an empty field list: the file's first line) under a
    // progress window with "Storno", and reports how many lines came in or
    // that the import was stopped. Answers whether the file came in.
    bool ImportFile(const QString &fileName, const QString &fieldList);
    // "Importovat": the settings stored, the file imported, the dialog closed
    // (it stays open after a stopped import).
    void importClicked();

private:
    void showSettings(bool show);

    TGConfigurationContainer *m_settings;
    QString m_defaultFieldList;
    QString m_tableName;
    TBrowserScriptEvents *m_events;
    QLineEdit *m_file = nullptr;
    QLineEdit *m_fieldList = nullptr;
    QCheckBox *m_fromFile = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_settingsButton = nullptr;
    QWidget *m_settingsPanel = nullptr;
};

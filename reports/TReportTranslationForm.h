#pragma once
// The translation editor of a designed report, "Překlad sestavy": the texts of
// the report in the first column, one column per language, edited in place or
// in the one-text dialog "Překlad textu" (F5 or the "..." button of the
// current cell), exchanged with ".ccf" files, and written into the report body
// with "&Uložit". The table it edits is TReportTranslationTable.

#include "TAbstractStatusSavingForm.h"
#include "TReportTranslationTable.h"

class QTableWidget;
class QPlainTextEdit;

class TReportTranslationForm : public TAbstractStatusSavingForm {
    Q_OBJECT
public:
    TReportTranslationForm(QWidget *owner, TGConfigurationContainer &settings, TGConfigurationContainer &body,
                           const QString &title, const QString &description);
    ~TReportTranslationForm() override;

    // Shows the editor modally; true when it was closed with "&Uložit" (the
    // body's translations are then rewritten).
    static bool editReportTranslation(QWidget *owner, TGConfigurationContainer &settings,
                                      TGConfigurationContainer &body, const QString &title,
                                      const QString &description);

    TReportTranslationTable &table() { return m_table; }
    QTableWidget *grid() const { return m_grid; }
    // The language of the current cell (-1 in the source column).
    int currentLanguage() const;

    // The actions (errors raise; the buttons show them).
    void newLanguage();
    void renameLanguage();
    void deleteLanguage();
    // Without a name the file dialogs ask (starting from "JmenoSouboru").
    void loadFile(const QString &fileName = QString());
    void saveFile(const QString &fileName = QString());
    // "Překlad textu" over the current cell.
    void editCurrentText();
    void save();
    void cancel();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillGrid();
    void commitEditor();
    void showCell(int row, int language);
    QString fileSetting() const;
    void storeFileSetting(const QString &fileName);

    TGConfigurationContainer &m_settings;
    TGConfigurationContainer &m_body;
    TReportTranslationTable m_table;
    QTableWidget *m_grid = nullptr;
    bool m_filling = false;
};

// "Překlad textu": one source text and its translation.
class TTextTranslationForm : public TAbstractStatusSavingForm {
    Q_OBJECT
public:
    TTextTranslationForm(QWidget *owner, TGConfigurationContainer &settings, const QString &source,
                         const QString &translation);

    // On "&OK" the translation takes the edited text; true then.
    static bool editTextTranslation(QWidget *owner, TGConfigurationContainer &settings, const QString &source,
                                    QString &translation);
    // Replaces the dialog (tests): answers whether it was confirmed.
    static std::function<bool(const QString &source, QString &translation)> &hook();

    QString translation() const;

private:
    QPlainTextEdit *m_original = nullptr;
    QPlainTextEdit *m_translation = nullptr;
};

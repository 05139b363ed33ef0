#pragma once
// "Načítání osob z terminálu": persons registered from the cards presented at
// a terminal (chosen as the terminal tasks choose it, showPersonLoader; the
// first master terminal by default) and named in the window, either all cards
// of its stored history at once ("Načíst") or card by card while the reader
// thread runs ("Načítat postupně"); the new persons get access at it. The reader hands each code to this window's thread, which reads
// the inputs, creates the person on the main connection and shows the outcome.

#include "TAbstractDBForm.h"

#include <memory>

class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TCardByCardLoading;
class TDataSet;
class TLoggedSQL;
class TNacitacKaret;
class TPersonLoader;

class TNacteniOsobZTerminalu_Form : public TAbstractDBForm {
    Q_OBJECT
public:
    // An empty code: the first master terminal.
    explicit TNacteniOsobZTerminalu_Form(QWidget *owner, const QString &terminalCode = QString());
    ~TNacteniOsobZTerminalu_Form() override;

    void A_NacistExecute();
    void A_NacitatPostupneExecute();
    void A_CancelExecute();
    bool isReading() const { return m_reader != nullptr; }

    QLineEdit *ME_OznaceniMedia;
    QDateEdit *DTP_DatumPocatkuEvidence;
    // Checked: each person starts on the day of its card's earliest punch
    // (the date picker is then not used).
    QCheckBox *CB_PocatekPrvnimZaznamem;
    QLabel *L_chyba;
    // The terminal the window works with.
    QLabel *L_Terminal;
    QAction *A_Nacist, *A_NacitatPostupne, *A_Cancel;
    QPushButton *B_Nacist, *B_NacitatPostupne, *B_Cancel;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void done(int result) override;

private:
    // The terminal's code; raises when there is no terminal or it has no driver.
    QString checkedTerminal() const;
    void stopReading();
    void cardRead(const QString &code);

    std::unique_ptr<TDataSet> m_terminal;
    std::unique_ptr<TLoggedSQL> m_sql;
    std::unique_ptr<TPersonLoader> m_loader;
    std::unique_ptr<TCardByCardLoading> m_cardLoading;
    std::unique_ptr<TNacitacKaret> m_reader;
};

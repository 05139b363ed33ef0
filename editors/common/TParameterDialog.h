#pragma once
// The frame of the three parameter dialogs: a dialog border without border
// icons, centred on the screen, "&OK" (the default button) and "&Storno" (the
// cancel button) in a bottom panel. "&OK" writes the controls into the
// parameter text; a value that cannot be read is shown, its field gets the
// focus and the dialog stays open; so it does when the text would not fit the
// caller's buffer. Failures of the dialog's own commands are shown the same
// way and leave the dialog open.

#include "FormBinder.h"

#include <QDialog>
#include <functional>

class QPushButton;
class QVBoxLayout;

namespace kvorix::editors {

class TParameterDialog : public QDialog {
    Q_OBJECT
public:
    explicit TParameterDialog(const QString &caption, QWidget *parent = nullptr);

    // The text "&OK" wrote, once the dialog was accepted.
    const QString &parameterText() const { return m_parameterText; }

    QPushButton *B_OK = nullptr;
    QPushButton *B_Storno = nullptr;

    // Runs the work; a failure is shown (its field focused) and ends the work
    // alone. Answers whether the work ran to its end.
    bool guarded(const std::function<void()> &work);

protected:
    // Builds the parameter text from the controls; raises ParameterFieldError
    // for a value that cannot be written.
    virtual QString storeParameters() = 0;

    // The area above the bottom panel, for the family's controls.
    QVBoxLayout *body() const { return m_body; }
    FormBinder &binder() { return m_binder; }
    const FormBinder &binder() const { return m_binder; }

    void showEvent(QShowEvent *event) override;

private:
    void B_OKClick();

    QVBoxLayout *m_body = nullptr;
    FormBinder m_binder;
    QString m_parameterText;
    bool m_placed = false;
};

} // namespace kvorix::editors

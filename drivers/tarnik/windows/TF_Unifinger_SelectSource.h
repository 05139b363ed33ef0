#pragma once
// The choice of where a fingerprint template comes from: a finger placed on
// the terminal's module now, or a template the module keeps under a number.

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kvorix::tarnik {

class TF_Unifinger_SelectSource : public QDialog {
    Q_OBJECT
public:
    explicit TF_Unifinger_SelectSource(QWidget *parent = nullptr);

    bool existingTemplateChosen() const;
    // The chosen template number (0 until a stored template is confirmed).
    int templateNumber() const { return m_templateNumber; }
    // Takes the edit's number when a stored template is chosen; the failure
    // text (empty on success) says why the window cannot close.
    QString acceptChoice();

    QGroupBox *GB_Source = nullptr;
    QRadioButton *RB_CurrentFinger = nullptr;
    QRadioButton *RC_ExistingTemplate = nullptr;
    QLabel *L_TemplateNumber = nullptr;
    QLineEdit *E_TemplateNumber = nullptr;
    QPushButton *B_OK = nullptr;
    QPushButton *Button2 = nullptr;

public slots:
    void RB_CurrentFingerClick();
    void RC_ExistingTemplateClick();
    void B_OKClick();

private:
    void enableNumber();
    int m_templateNumber = 0;
};

} // namespace kvorix::tarnik

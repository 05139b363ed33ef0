#pragma once
// The memory allocation dialog of a control unit: the 8 KB blocks for cards,
// further time plans and events (MemoryAllocation), what each share holds, and
// the three kept at 100 as the fields are left.

#include "MemoryAllocation.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kvorix::editors::orvel {

class TAllocMemForm : public QDialog {
    Q_OBJECT
public:
    explicit TAllocMemForm(QWidget *owner);

    void setAllocation(const MemoryAllocation &allocation);
    // The values of the fields; a field without an integer fails with its text.
    MemoryAllocation allocation() const;

    QLineEdit *field(MemoryAllocation::Field f) const { return m_fields[f]; }
    QLabel *infoLabel(MemoryAllocation::Field f) const { return m_labels[f]; }
    QPushButton *B_OK = nullptr;
    QPushButton *B_Storno = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshLabels();
public:
    // What leaving a field does (the dialog calls it on the field's focus out).
    void fieldLeft(MemoryAllocation::Field f);

private:
    void okClick();

    QLineEdit *m_fields[3] = {};
    QLabel *m_labels[3] = {};
    bool m_checking = false;
};

} // namespace kvorix::editors::orvel

#pragma once
// "Nastavení hodnot uživatelských proměnných skriptu": the values frame over
// a script's user values, with OK (F12) and Storno (Esc). The values are
// edited in place; the caller stores them when the dialog ends with OK and
// modified() is set. The frame's column widths are kept in the settings'
// FrameStatus when settings are given.

#include "TAbstractForm.h"

class QPushButton;
class TGConfigurationContainer;
class TUserVariableValuesFrame;

class TUserVariableValuesForm : public TAbstractForm {
    Q_OBJECT
public:
    TUserVariableValuesForm(QWidget *owner, TGConfigurationContainer &values, const TGConfigurationContainer &script,
                            TGConfigurationContainer *settings);
    ~TUserVariableValuesForm() override;

    bool modified() const;

    TUserVariableValuesFrame *Frame;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

private:
    TGConfigurationContainer *m_frameStatus = nullptr;
};

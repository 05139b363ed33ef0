#pragma once
// The progress window: one or more bars, each with a detail label, and an
// optional "Storno" button. The work runs in the caller's thread; each step
// call lets the application handle its events and reports a press of
// "Storno" once.

#include "DisabledForm.h"
#include "TAbstractProgress.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

// One row of the window: its bar and detail label (owned by the window).
struct TProgressBarEquipment {
    QProgressBar *bar = nullptr;
    QLabel *label = nullptr;
};

class TProgressObject : public TAbstractProgress {
public:
    // The window is built when first used; the virtual AddCustomControls of a
    // descendant takes part in building it.
    TProgressObject(const QString &FormCaption, int NumberOfBars, bool StornoVisible, bool DisableAllOtherForms,
                    bool StayOnTop = false);
    ~TProgressObject() override;

    static std::unique_ptr<TProgressObject> CreateProgressBars(const QString &FormCaption, int NumberOfBars,
                                                               bool StornoVisible, bool DisableAllOtherForms,
                                                               bool StayOnTop = false);
    static std::unique_ptr<TProgressObject> CreateProgressBar(const QString &FormCaption, bool StornoVisible,
                                                              bool DisableAllOtherForms, bool StayOnTop = false);

    // The progress bar control of a row.
    QProgressBar *ProgressBars(int index);
    QWidget *window();
    QPushButton *stornoButton();

protected:
    // Adds a descendant's own controls below the bars; answers their height.
    virtual int AddCustomControls(QWidget *parentPanel, int left, int top);

    void showBar(int index, int barValue) override;
    void showDetail(int index, const QString &text) override;
    void showCaption(const QString &text) override;
    void showWindow() override;
    void hideWindow() override;
    void showCancelOffered(bool offered) override;
    void ensureBuilt() override;

private:
    void build();
    // Widens the window (never narrows it, never past most of the screen)
    // so that a caption or a detail of that many pixels is not cut.
    void fitWidth(int needed);

    bool m_stornoVisible;
    bool m_disableAllOtherForms;
    bool m_stayOnTop;
    std::unique_ptr<QWidget> m_form;
    QPushButton *m_storno = nullptr;
    std::vector<TProgressBarEquipment> m_equipment;
    DisabledForm m_disabledForm;
};

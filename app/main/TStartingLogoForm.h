#pragma once
// The start logo: a borderless window with the start picture, shown while the
// data module connects and checks the database; the main window frees it when
// it is first shown. Closing it frees it too.

#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;

class TStartingLogoForm : public QWidget {
    Q_OBJECT
public:
    explicit TStartingLogoForm(QWidget *parent = nullptr);

    QFrame *StartAppPanel;
    QLabel *StartAppImage256_EN;
    QLabel *StartAppImage256_SK;
    QLabel *StartAppImage256_CZ;

protected:
    void showEvent(QShowEvent *event) override;
};

// The start logo while it exists (set by the main block).
extern QPointer<TStartingLogoForm> StartingLogoForm;

#pragma once
// A small waiting window: a message, an optional animated picture and an
// optional "Storno" button. The work runs in the caller's thread and calls
// nextIteration between its steps.

#include "DisabledForm.h"
#include "TAbstractSplash.h"

#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;

// The window's size for the label's size.
QSize splashWindowSize(const QSize &label, bool pictureVisible, bool buttonVisible);

class TSplashWindow : public QWidget, public TAbstractSplash {
    Q_OBJECT
public:
    // The window is not a child of its owner: the owner may be disabled while
    // the window is shown. The owner only places it.
    explicit TSplashWindow(QWidget *AOwner = nullptr);
    TSplashWindow(QWidget *AOwner, const QString &_textMessage, bool enableIterationImage = false,
                  bool enableCancelButton = false, bool StayOnTop = false);
    ~TSplashWindow() override;

    void setTextMessage(const QString &text) override;
    // From another thread only the flag is set at once; the button follows in
    // the window's own thread.
    void requestCancel() override;

    QLabel *LabelTextMessage = nullptr;
    QLabel *IterationImage = nullptr;
    QPushButton *ButtonCancel = nullptr;
    // The animation's pictures, 30 x 30 on silver.
    const std::vector<QPixmap> &ImageListIterationImages() const { return m_images; }
    int imageIndex() const { return m_imageIndex; }

public slots:
    void buttonCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void advanceImage() override;

private:
    void adjustWindowSize();
    // Moves the window to have that middle, as far as its screen lets it.
    void keepOnScreen(const QPoint &middle);
    void showImage(int index);
    void enableDisabledForm();

    QFrame *m_bevel = nullptr;
    QPointer<QWidget> m_owner;
    DisabledForm m_disabledForm;
    std::vector<QPixmap> m_images;
    int m_imageIndex = 0;
};

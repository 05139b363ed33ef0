#pragma once
// The product family's main window, over the database main window: the
// caption with the processed firm (or the database chosen from the list),
// the background of the child-window area painted with the picture column,
// the application logo, a title and the block with the logged user and the
// processed firm, a second status bar with the firm, the switch to another
// database of the list, the processed firm's dialog, the product's own
// backup and restore of a database file, and the backup offered when the
// program closes (the setting "BackupSetting" "backupFormOnCloseApplication").
//
// The program's window puts its pictures into background() and overrides
// the painting hooks it needs.

#include "ProductBackground.h"
#include "TAbstractDBAppWindow.h"

class QStatusBar;
class QToolBar;

class TQORAbstractDBAppWindow : public TAbstractDBAppWindow {
    Q_OBJECT
public:
    // Raises "V databázové aplikaci musí být před hlavním oknem aplikace
    // (potomkem třídy TQORAbstractDBAppWindow) ..." without the family's data
    // module.
    explicit TQORAbstractDBAppWindow(QWidget *parent = nullptr);

    TProductBackground &background() { return m_background; }
    QLabel *extendedStatusPanel() const { return m_firmPanel; }
    // The first part of every caption (the caption of the design).
    void setTitle(const QString &title) { m_title = title; }
    const QString &title() const { return m_title; }

    // --- virtual operations ---
    // "<title> - [<selected database>]" with the database list, else (and for
    // a database without a name in the list) "<title> - [<first line of the
    // firm>]"; the title alone when both are empty.
    virtual void UpdateCaption();
    // The title's picture, else its text (those of background() here).
    virtual QImage GetTitlePicture() const { return m_background.titlePicture; }
    virtual QString GetTitleText() const { return m_background.titleText; }
    // Where the top picture stands; empty without one.
    virtual QRect GetTopImageRect(const QRect &area) const { return m_background.topImageRect(area); }
    virtual void PaintBackgroundImages(QPainter &painter, const QRect &area);
    virtual void PaintTitle(QPainter &painter, const QRect &area);
    virtual void PaintFirmBlock(QPainter &painter, const QRect &area);

    // Takes the user and the firm of the host into the background and paints it again.
    void RepaintBackground();
    void UpdateMenuItems() override;

    // --- the commands' handlers ---
    void A_VyberDatabazeExecute();
    void A_UdajeZpracovavaneFirmyExecute();
    void A_ZalohovaniPriUkonceniExecute();
    void A_ZalohovaniDatabazeExecute() override;
    void A_ObnovaDatabazeZeZalohyExecute() override;

protected:
    bool CloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void paintBackground(QPaintEvent *event);

    TProductBackground m_background;
    QString m_title;
    QToolBar *m_extendedBar = nullptr;
    QLabel *m_firmPanel = nullptr;
};

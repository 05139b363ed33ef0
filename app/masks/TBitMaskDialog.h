#pragma once
// The frame both mask dialogs share: a tool window with a check list of
// numbered items over the bits of a mask, "&OK" (F12) and "&Storno", and
// optionally "Vybrat vše" (Ctrl+A) and "Zrušit výběr" (Ctrl+U). The mask
// itself follows BitMaskItems.

#include <QDialog>
#include <cstdint>

class QAction;
class QListWidget;

class TBitMaskDialog : public QDialog {
    Q_OBJECT
public:
    struct Layout {
        QString caption;
        QString listName;   // object name of the check list
        QString itemPrefix; // "Relé " gives "Relé 1" ...
        int itemCount = 32;
        bool selectionActions = false;
        bool escapeCancels = true;
    };
    TBitMaskDialog(QWidget *owner, const Layout &layout);

    void setMask(std::int32_t mask);
    std::int32_t mask() const;

    QListWidget *checkList() const { return m_list; }
    QAction *A_OK = nullptr;
    QAction *A_Cancel = nullptr;
    QAction *A_SelectAll = nullptr;   // null without the selection actions
    QAction *A_UnselectAll = nullptr; // null without the selection actions

protected:
    void showEvent(QShowEvent *event) override;

private:
    void checkAll(bool checked);

    QListWidget *m_list = nullptr;
};

#pragma once
// The quick menu of a main window as the user's settings keep it: the part
// "QuickMenu" of the window's settings container with the view (visible,
// style, docking edge, size) and the items in display order. An item is a
// command of the main menu (keyed by the component name of its action or menu
// item) or a script (keyed by its category and name, so that scripts of the
// same name in two categories stay apart; items stored under the script's name
// alone are still read and removed).

#include "TGException.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class TGConfigurationContainer;

KVORIX_EXCEPTION(TQuickMenuException, TGException)

struct TQuickMenuItem {
    QString key;
    bool script = false;
    QString categoryName; // scripts
    QString scriptName;   // scripts
    QByteArray picture;   // with its kind tag; empty: no icon
    // What the panel shows: the script's name for a script; a command's caption
    // comes from the command itself.
    QString caption() const { return script ? scriptName : key; }
};

class TQuickMenuSettings {
public:
    enum TViewStyle { vsLargeIcons = 0, vsSmallIcons = 1, vsList = 2 };
    enum TAlign { qaLeft = 0, qaRight = 1, qaTop = 2, qaBottom = 3 };

    // The window's settings container (not owned); "QuickMenu" is made in it
    // when missing.
    TQuickMenuSettings(TGConfigurationContainer &windowSettings, int defaultSize = 80);
    // The same with the container looked up at every use: the user's
    // settings are read anew at each login, and a part kept from before
    // would be gone with them.
    TQuickMenuSettings(std::function<TGConfigurationContainer &()> windowSettings, int defaultSize = 80);

    bool visible() const;
    void setVisible(bool visible);
    TViewStyle viewStyle() const;
    void setViewStyle(TViewStyle style);
    TAlign align() const;
    void setAlign(TAlign align);
    // The width docked left or right (the default size), the height docked at
    // the top or the bottom (90).
    int size() const;
    void setSize(int size);

    QList<TQuickMenuItem> items() const;
    bool isEmpty() const;
    // Raise "Položka rychlého menu s tímto názvem již existuje!" for a key in use.
    void addMenuItem(const QString &key, const QByteArray &picture);
    void addScriptItem(const QString &categoryName, const QString &scriptName, const QByteArray &picture);
    void removeItem(const TQuickMenuItem &item);
    // Items, view and size all go (the defaults come back).
    void clear();

    static QString scriptKey(const QString &categoryName, const QString &scriptName);

private:
    TGConfigurationContainer &quickMenu() const;
    TGConfigurationContainer &itemsContainer() const;
    TGConfigurationContainer &newItem(const QString &key);

    std::function<TGConfigurationContainer &()> m_settings;
    int m_defaultSize;
};

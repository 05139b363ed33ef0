#pragma once
// The stores of a user's own report-manager settings (the window's row and a
// category's row), made as the manager leaves a category or closes. Each is
// stored only while it is as read (TRowAsRead::store): the same user may have
// the manager open in another program, which stored them meanwhile. A refused
// store reads what that program stored, so that the next store of the same
// settings goes through; everything not stored is named to the user in one
// text, with what he can do.

#include <QString>
#include <QStringList>

#include <functional>

class TReportCategory;

class UserSettingsStores {
public:
    // Runs `store` of the settings named by `what` ("nastavení ..."); a
    // refusal or failure is kept for notStoredText(). On a refusal
    // `readAgain` (when given) reads the stored settings.
    void store(const QString &what, const std::function<void()> &store, const std::function<void()> &readAgain = {});
    // The category's settings: its order, filter and grouping.
    void storeCategory(TReportCategory &category);

    // One text naming what was not stored and why, and what the user can do;
    // empty when everything was stored.
    QString notStoredText() const;

    // "nastavení manažeru sestav"
    static QString managerSettings();

private:
    QStringList m_changedMeanwhile;
    QStringList m_failed;
};

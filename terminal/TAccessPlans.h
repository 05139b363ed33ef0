#pragma once
// Access plans and the persons of a person list as a settings upload sends
// them. An access plan is a weekly window (time of day from and to, both
// inclusive, on the days of weekDayMask, bit 0 Monday) on the readers of
// readerMask. The plans of all persons of one upload form one numbered list
// (TTerminalAccessPlanList); each person holds references into it
// (TUserAccessPlanList) and is sent with their numbers joined by ";".

#include "TDateTime.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

class TField;

struct TAccessPlanInfo {
    TAccessPlanInfo(int weekDayMask, TDateTime timeFrom, TDateTime timeTo, int readerMask);

    int index = -1; // position in its terminal plan list; -1 until added
    TDateTime timeFrom = 0;
    TDateTime timeTo = 0;
    int weekDayMask = 0;
    int readerMask = 0;

    // Equal windows (times to 7 decimals of a day) on equal days and readers.
    bool sameAs(int weekDayMask, int readerMask, TDateTime timeFrom, TDateTime timeTo) const;
    bool sameWindow(const TAccessPlanInfo &other) const;
};

class TTerminalAccessPlanList {
public:
    // The first equal plan, or a new one appended with its index.
    TAccessPlanInfo *FindOrAdd(int weekDayMask, int readerMask, TDateTime timeFrom, TDateTime timeTo);
    // Plans that differ only in their days become one plan with all the days.
    void MergeWeekDays();

    int count() const { return int(m_plans.size()); }
    const TAccessPlanInfo &operator[](int index) const { return *m_plans.at(size_t(index)); }

private:
    std::vector<std::unique_ptr<TAccessPlanInfo>> m_plans;
};

class TUserAccessPlanList {
public:
    explicit TUserAccessPlanList(TTerminalAccessPlanList &terminalPlans) : m_terminalPlans(&terminalPlans) {}
    // The person's equal plan, or the terminal list's (perhaps another
    // person's) appended to the person's.
    TAccessPlanInfo *FindOrAdd(int weekDayMask, int readerMask, TDateTime timeFrom, TDateTime timeTo);

    int count() const { return int(m_plans.size()); }
    const TAccessPlanInfo &operator[](int index) const { return *m_plans.at(size_t(index)); }

private:
    TTerminalAccessPlanList *m_terminalPlans;
    std::vector<TAccessPlanInfo *> m_plans;
};

struct TUserInfo {
    explicit TUserInfo(TTerminalAccessPlanList &terminalPlans) : plans(terminalPlans) {}

    QString keyID;
    QString keyID2;
    QString RC;
    QString osobniCislo;
    QVariant datumNastupu; // as the database gives it, to be bound again
    QString lastName;
    QString firstName;
    QString pin;
    bool fullAccess = false;
    int relayAccessMask = 0;
    int relayFullAccessMask = 0;
    double saldo = 0;
    QString extendedSaldo;
    std::optional<QByteArray> templateBytes;
    TUserAccessPlanList plans;

    // A null or empty blob removes the template.
    void LoadTemplate(const TField &blob);
    // The indexes of the person's plans in the order they were added, joined by ";".
    QString GetAccessPlanListText() const;
    // One of the person's plans covers the moment's weekday and time of day.
    bool HasAccessAt(TDateTime moment) const;
};

// The weekday bit of a date: bit 0 Monday ... bit 6 Sunday.
int weekDayBit(TDateTime date);

/*
 * Collects the access windows of an upload into one numbered list and tells whether a person's
 * windows cover a moment. The terminal list owns the plans; a person's list keeps bare pointers to
 * them, so the terminal list must outlive the persons. Equal windows share one plan and therefore
 * one number.
 */
#include "TAccessPlans.h"

#include "GNumbers.h"
#include "TField.h"

#include <QDate>
#include <cmath>

namespace {

// The time of day of a value (its fraction of a day).
TDateTime planTimeOfDay(TDateTime value) { return std::fabs(value - std::trunc(value)); }

// Seven decimals of a day are about 9 ms, so rounding in the fractions does not make two plans of
// one window.
bool sameTime(TDateTime a, TDateTime b) { return FltEqual(a, b, 7); }

} // namespace

int weekDayBit(TDateTime date)
{
    // Qt counts Monday as 1: a Wednesday is 3 and gives 1 << 2 = 4.
    return 1 << (dateTimeToQDateTime(date).date().dayOfWeek() - 1);
}

TAccessPlanInfo::TAccessPlanInfo(int weekDayMask, TDateTime timeFrom, TDateTime timeTo, int readerMask)
    : timeFrom(planTimeOfDay(timeFrom)), timeTo(planTimeOfDay(timeTo)), weekDayMask(weekDayMask & 0xFF),
      readerMask(readerMask)
{
}

bool TAccessPlanInfo::sameAs(int days, int readers, TDateTime from, TDateTime to) const
{
    // The arguments are reduced as the constructor reduces them; otherwise a plan would not be
    // found again by the values it was made from.
    return sameTime(timeFrom, planTimeOfDay(from)) && sameTime(timeTo, planTimeOfDay(to)) && weekDayMask == (days & 0xFF)
        && readerMask == readers;
}

bool TAccessPlanInfo::sameWindow(const TAccessPlanInfo &other) const
{
    return sameTime(timeFrom, other.timeFrom) && sameTime(timeTo, other.timeTo) && readerMask == other.readerMask;
}

TAccessPlanInfo *TTerminalAccessPlanList::FindOrAdd(int weekDayMask, int readerMask, TDateTime timeFrom,
                                                    TDateTime timeTo)
{
    for (const auto &plan : m_plans)
        if (plan->sameAs(weekDayMask, readerMask, timeFrom, timeTo))
            return plan.get();
    m_plans.push_back(std::make_unique<TAccessPlanInfo>(weekDayMask, timeFrom, timeTo, readerMask));
    m_plans.back()->index = int(m_plans.size()) - 1;
    return m_plans.back().get();
}

// A pointer taken earlier stays valid only if its plan is the one kept, since the plans merged
// into others are destroyed at the end.
void TTerminalAccessPlanList::MergeWeekDays()
{
    std::vector<std::unique_ptr<TAccessPlanInfo>> taken;
    taken.swap(m_plans);
    for (auto &plan : taken) {
        TAccessPlanInfo *into = nullptr;
        for (const auto &kept : m_plans)
            if (kept->sameWindow(*plan)) {
                into = kept.get();
                break;
            }
        if (into) {
            // Monday (1) and Wednesday (4) with the same window become 5.
            into->weekDayMask |= plan->weekDayMask;
            continue;
        }
        // Numbered afresh in the old order, so the merge leaves no gaps.
        plan->index = int(m_plans.size());
        m_plans.push_back(std::move(plan));
    }
}

TAccessPlanInfo *TUserAccessPlanList::FindOrAdd(int weekDayMask, int readerMask, TDateTime timeFrom, TDateTime timeTo)
{
    // Looking in the person's own list first keeps a plan's number from being sent twice for one
    // person.
    for (TAccessPlanInfo *plan : m_plans)
        if (plan->sameAs(weekDayMask, readerMask, timeFrom, timeTo))
            return plan;
    TAccessPlanInfo *plan = m_terminalPlans->FindOrAdd(weekDayMask, readerMask, timeFrom, timeTo);
    m_plans.push_back(plan);
    return plan;
}

void TUserInfo::LoadTemplate(const TField &blob)
{
    const QByteArray bytes = blob.isNull() ? QByteArray() : blob.asBytes();
    if (bytes.isEmpty())
        templateBytes.reset();
    else
        templateBytes = bytes;
}

QString TUserInfo::GetAccessPlanListText() const
{
    QStringList numbers;
    for (int i = 0; i < plans.count(); ++i)
        numbers << QString::number(plans[i].index);
    return numbers.join(u';');
}

bool TUserInfo::HasAccessAt(TDateTime moment) const
{
    const int day = weekDayBit(moment);
    const TDateTime time = planTimeOfDay(moment);
    for (int i = 0; i < plans.count(); ++i) {
        const TAccessPlanInfo &plan = plans[i];
        // Monday to Friday is the mask 31, so a Saturday moment, bit 32, fails whatever its time.
        if ((plan.weekDayMask & day) && plan.timeFrom <= time && time <= plan.timeTo)
            return true;
    }
    return false;
}

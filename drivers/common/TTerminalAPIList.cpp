/*
 * Keeps the library's table of registered terminals and finds them by handle. Until
 * setTerminalClass installs a family, a placeholder class reference answers the class-level
 * defaults and refuses to create terminals. Lookups and counting share the lock, while changes to
 * the table or the class reference hold it alone. Terminals are handed out as shared pointers, so
 * one removed in the meantime lives until its last user lets go.
 */
#include "TTerminalAPIList.h"

#include <algorithm>
#include <mutex>

namespace kvorix::driver {

namespace {

// The class reference before the library installs its family: it answers the
// class-level defaults and cannot create terminals.
class TAbstractTerminalAPIClass final : public TTerminalAPIClass {
public:
    std::unique_ptr<TAbstractTerminalAPI> create(const QString &, TGConfigurationContainer &) const override
    {
        throw TAbstractTerminalAPIException(QStringLiteral("Abstract Error"));
    }
    QString getDeafutParams() const override { return TAbstractTerminalAPI::getDeafutParams(); }
    QString getSupportedTypeCodeList() const override { return TAbstractTerminalAPI::getSupportedTypeCodeList(); }
    QString getSupportedCommTypes(const QString &typeCode) const override
    {
        return TAbstractTerminalAPI::getSupportedCommTypes(typeCode);
    }
    QString getSupportedCommParams(const QString &typeCode, int commType) const override
    {
        return TAbstractTerminalAPI::getSupportedCommParams(typeCode, commType);
    }
    QString getParamsEditorLibName() const override
    {
        throw TAbstractTerminalAPIException(QStringLiteral("Abstract Error"));
    }
    TTerminalWays terminalWays(const QString &typeCode, const QString &params) const override
    {
        return TAbstractTerminalAPI::terminalWays(typeCode, params);
    }
};

} // namespace

TTerminalAPIList::TTerminalAPIList() : m_class(std::make_unique<TAbstractTerminalAPIClass>()) {}

TTerminalAPIList::~TTerminalAPIList() { Clear(); }

QString TTerminalAPIList::unknownHandleText(int handle)
{
    return QStringLiteral("API k danému handle (%1) neexistuje!").arg(handle);
}

std::shared_ptr<TAbstractTerminalAPI> TTerminalAPIList::FindAPI(int handle) const
{
    {
        std::shared_lock lock(m_lock);
        for (const auto &terminal : m_list)
            if (terminal->id() == handle)
                return terminal;
    }
    // Outside the inner block, so the lock is already released when the failure is reported.
    throw TGException(unknownHandleText(handle));
}

int TTerminalAPIList::RegisterAPI(const QString &terminalID, TGConfigurationContainer &settings)
{
    std::unique_lock lock(m_lock);
    // Runs the family's constructor and loadParams under the exclusive lock. They must not call
    // back into this table, because the lock is not recursive.
    std::shared_ptr<TAbstractTerminalAPI> terminal = m_class->create(terminalID, settings);
    // Room is made first, so that push_back need not allocate; the counter moves on only once the
    // terminal is in the table.
    m_list.reserve(m_list.size() + 1);
    const int handle = m_lastHandle + 1;
    terminal->setId(handle);
    m_list.push_back(std::move(terminal));
    m_lastHandle = handle;
    return handle;
}

void TTerminalAPIList::UnRegisterAPI(int handle)
{
    std::shared_ptr<TAbstractTerminalAPI> removed; // freed after the lock is released
    std::unique_lock lock(m_lock);
    auto it = std::find_if(m_list.begin(), m_list.end(), [&](const auto &t) { return t->id() == handle; });
    if (it == m_list.end())
        return;
    removed = std::move(*it);
    m_list.erase(it);
    // With 1 and 2 registered, removing 1 makes the next handle 3; removing both makes it 1 again.
    if (m_list.empty())
        m_lastHandle = 0;
}

void TTerminalAPIList::Clear()
{
    std::vector<std::shared_ptr<TAbstractTerminalAPI>> removed;
    // Declared after the vector, so it is released before the terminals are destroyed. The counter
    // is untouched: after handles 1 to 3, the next one is 4.
    std::unique_lock lock(m_lock);
    removed.swap(m_list);
}

int TTerminalAPIList::count() const
{
    std::shared_lock lock(m_lock);
    return static_cast<int>(m_list.size());
}

// Frees the previous class reference, so a reference obtained earlier from terminalClass() must no
// longer be used.
void TTerminalAPIList::setTerminalClass(std::unique_ptr<TTerminalAPIClass> terminalClass)
{
    std::unique_lock lock(m_lock);
    m_class = std::move(terminalClass);
}

TTerminalAPIList &terminalAPIList()
{
    // Built on the first call, so a driver's installer finds it ready whatever the order in which
    // source files are initialised.
    static TTerminalAPIList list;
    return list;
}

} // namespace kvorix::driver

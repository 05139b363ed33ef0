#pragma once
// The terminals registered in one driver library, by handle. Handles are 1, 2,
// 3 ... in registration order, never reused while a terminal stays registered,
// and start again at 1 once the table is empty. Safe for several threads: the
// lock guards the table only, not the terminal objects.

#include "TTerminalAPIClass.h"

#include <memory>
#include <shared_mutex>
#include <vector>

namespace kvorix::driver {

class TTerminalAPIList {
public:
    TTerminalAPIList();
    ~TTerminalAPIList();
    TTerminalAPIList(const TTerminalAPIList &) = delete;
    TTerminalAPIList &operator=(const TTerminalAPIList &) = delete;

    // Fails with "API k danému handle (N) neexistuje!" when no terminal has it.
    // The answer stays valid even if another thread unregisters the handle.
    std::shared_ptr<TAbstractTerminalAPI> FindAPI(int handle) const;
    // Creates the terminal through the class reference; a failing constructor
    // registers nothing and uses up no handle.
    int RegisterAPI(const QString &terminalID, TGConfigurationContainer &settings);
    // An unknown handle is ignored.
    void UnRegisterAPI(int handle);
    // Frees every terminal; the handle counter stays.
    void Clear();
    int count() const;

    const TTerminalAPIClass &terminalClass() const { return *m_class; }
    void setTerminalClass(std::unique_ptr<TTerminalAPIClass> terminalClass);

    static QString unknownHandleText(int handle);

private:
    mutable std::shared_mutex m_lock;
    std::vector<std::shared_ptr<TAbstractTerminalAPI>> m_list;
    int m_lastHandle = 0;
    std::unique_ptr<TTerminalAPIClass> m_class;
};

// The library's one table: created when the library is loaded, freed with every
// terminal still registered when it is unloaded.
TTerminalAPIList &terminalAPIList();

// Installs the family class at library start-up. Use once in each driver, at
// namespace scope: KVORIX_DRIVER_TERMINAL_CLASS(TOrvelTerminalAPI)
#define KVORIX_DRIVER_TERMINAL_CLASS(Family)                                                        \
    namespace {                                                                                     \
    [[maybe_unused]] const bool kvorixTerminalClassInstalled = (::kvorix::driver::terminalAPIList() \
        .setTerminalClass(std::make_unique<::kvorix::driver::TTerminalAPIClassOf<Family>>()), true); \
    }

} // namespace kvorix::driver

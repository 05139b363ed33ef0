#pragma once
// The class reference of a terminal family: creates its terminal objects and
// answers its class-level operations without any object.

#include "TAbstractTerminalAPI.h"

#include <memory>

namespace kvorix::driver {

class TTerminalAPIClass {
public:
    virtual ~TTerminalAPIClass() = default;

    // The virtual constructor: the object with its settings read and its
    // driver parameters loaded.
    virtual std::unique_ptr<TAbstractTerminalAPI> create(const QString &terminalID,
                                                         TGConfigurationContainer &settings) const = 0;
    virtual QString getDeafutParams() const = 0;
    virtual QString getSupportedTypeCodeList() const = 0;
    virtual QString getSupportedCommTypes(const QString &typeCode) const = 0;
    virtual QString getSupportedCommParams(const QString &typeCode, int commType) const = 0;
    virtual QString getParamsEditorLibName() const = 0;
    virtual TTerminalWays terminalWays(const QString &typeCode, const QString &params) const = 0;
};

// The class reference of a family class Family, which provides a constructor
// (terminalID, settings) and a static getParamsEditorLibName(), and may hide
// the other class-level operations of TAbstractTerminalAPI.
template <class Family>
class TTerminalAPIClassOf final : public TTerminalAPIClass {
public:
    std::unique_ptr<TAbstractTerminalAPI> create(const QString &terminalID,
                                                 TGConfigurationContainer &settings) const override
    {
        auto terminal = std::make_unique<Family>(terminalID, settings);
        terminal->loadParams(terminal->settings().Params);
        return terminal;
    }
    QString getDeafutParams() const override { return Family::getDeafutParams(); }
    QString getSupportedTypeCodeList() const override { return Family::getSupportedTypeCodeList(); }
    QString getSupportedCommTypes(const QString &typeCode) const override
    {
        return Family::getSupportedCommTypes(typeCode);
    }
    QString getSupportedCommParams(const QString &typeCode, int commType) const override
    {
        return Family::getSupportedCommParams(typeCode, commType);
    }
    QString getParamsEditorLibName() const override { return Family::getParamsEditorLibName(); }
    TTerminalWays terminalWays(const QString &typeCode, const QString &params) const override
    {
        return Family::terminalWays(typeCode, params);
    }
};

} // namespace kvorix::driver

#include "OrvelTerminalLine.h"

#include "TTerminalParameters.h"
#include "TTerminalSettings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>

namespace kvorix::editors::orvel {

void withOpenTerminal(const driver::TTerminalSettings &settings,
                      const std::function<void(TOrvelAPI &, TOrvelMaintenance &)> &work)
{
    kvorix::orvel::TTerminalParameters parameters;
    parameters.load(settings.Params);
    TOrvelAPI api(settings, parameters);
    TOrvelMaintenance maintenance(api);
    try {
        api.Open();
        work(api, maintenance);
    } catch (...) {
        api.Close();
        throw;
    }
    api.Close();
}

void withOpenTerminalAside(const driver::TTerminalSettings &settings,
                           const std::function<void(TOrvelAPI &, TOrvelMaintenance &)> &work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread()) {
        withOpenTerminal(settings, work);
        return;
    }
    std::exception_ptr failure;
    std::unique_ptr<QThread> line(QThread::create([&] {
        try {
            withOpenTerminal(settings, work);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop painting;
    QObject::connect(line.get(), &QThread::finished, &painting, &QEventLoop::quit);
    line->start();
    painting.exec(QEventLoop::ExcludeUserInputEvents);
    line->wait();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kvorix::editors::orvel

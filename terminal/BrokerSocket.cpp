/*
 * Makes broker sockets through a module's factory function, looked up at the first call and kept;
 * a null result raises std::bad_alloc.
 */
#include "BrokerSocket.h"

#include "LazyLibrary.h"

std::unique_ptr<TBrokerSocket> openBrokerSocket()
{
    using Create = TBrokerSocket *() noexcept;
    static TLazyLibrary module(programModulePath(QStringLiteral("kvorix_network")));
    static Create *const create = module.function<Create>("kvorixCreateBrokerSocket");
    std::unique_ptr<TBrokerSocket> socket(create());
    if (!socket)
        throw std::bad_alloc();
    return socket;
}

/*
 * Turns a handler's exceptions into a false result; types other than the three caught here pass
 * through to the caller.
 */
#include "ShowError.h"

#include "GMessags.h"
#include "TDbTypes.h"

bool runHandler(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const EAbort &) {
    } catch (const TGException &e) {
        ErrorMsg(e.message());
    } catch (const std::exception &e) {
        ErrorMsg(QString::fromUtf8(e.what()));
    }
    return false;
}

#include "appresources.h"

#include <QtGlobal>

void initAppResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(registered)
}

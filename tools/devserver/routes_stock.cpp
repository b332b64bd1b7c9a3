#include "devserver.h"

#include <httplib.h>

void registerStockRoutes(DevServer &server)
{
    (void)server;
}

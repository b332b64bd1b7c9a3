#include "devserver.h"

#include <httplib.h>

void registerAuthRoutes(DevServer &server)
{
    (void)server;
}

#include "devserver.h"

#include <httplib.h>

void registerNewsRoutes(DevServer &server)
{
    (void)server;
}

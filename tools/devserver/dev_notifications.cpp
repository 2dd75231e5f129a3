// The notifications of the signed-in user.
#include "dev_http.h"
#include "dev_server.h"
#include "dev_sqlite.h"

namespace korvane::devserver {

void DevServer::notificationRoutes(const std::string& base)
{
    (void)base;
}

}  // namespace korvane::devserver

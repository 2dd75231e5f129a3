// The owner's reports, computed from the stored rows.
#include "dev_http.h"
#include "dev_server.h"
#include "dev_sqlite.h"

namespace korvane::devserver {

void DevServer::reportRoutes(const std::string& base)
{
    (void)base;
}

}  // namespace korvane::devserver

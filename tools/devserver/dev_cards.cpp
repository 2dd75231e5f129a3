// Member cards: sending, card messages, card settings and the gym logo.
#include "dev_http.h"
#include "dev_server.h"
#include "dev_sqlite.h"

namespace korvane::devserver {

void DevServer::cardRoutes(const std::string& base)
{
    (void)base;
}

}  // namespace korvane::devserver

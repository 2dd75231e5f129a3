#include "app/sync/notifications/notifications.h"

// Bodies arrive with the notifications store; until then the declarations let the push
// service and the views build.

#pragma once
// The launcher's check is the app's one link rule.
#include "platform/plugins/api/safe_link.h"

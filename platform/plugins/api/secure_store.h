#pragma once
// The secure key/value store as a published service: the app's own SecureStore
// interface, made findable by name through the service registry.
#include "app/server/secure_store.h"

#include <QObject>

Q_DECLARE_INTERFACE(korvane::server::SecureStore, "korvane.server.SecureStore/1")

#pragma once
// The one writer of the gym on the server for the settings pages. Only the server's
// answer changes what the desk shows: it replaces the session's gym, and a changed
// currency moves the local plans to it and asks the plans page to have prices checked.
#include "app/frame/provider.h"
#include "app/server/models.h"

#include <QJsonObject>

#include <QCoroTask>

namespace korvane::settings {

class GymRepository {
public:
    explicit GymRepository(frame::ProviderContainer& c) : c_(&c) {}

    // PATCH "/gym" with any subset of the gym's fields; fails with the request's
    // ApiException before anything local changes.
    QCoro::Task<server::Gym> updateGym(QJsonObject body);
    // {"settings": partial}: the server merges it key by key.
    QCoro::Task<server::Gym> updateSettings(QJsonObject partial);

private:
    frame::ProviderContainer* c_;
};

extern const frame::Provider<GymRepository> gymRepositoryProvider;

}  // namespace korvane::settings

#pragma once
// The desk's repository and services in the provider container. Each holder makes its
// object again when one of the values it is made from changes; a call in progress
// finishes with the object it started with.
#include "app/frame/frame_providers.h"
#include "app/members/core/desk_session.h"
#include "app/members/data/checkin_service.h"
#include "app/members/data/dropin_service.h"
#include "app/members/data/members_repository.h"

#include <memory>

namespace korvane::members {

// ServerClock.now with microseconds: the device's UTC time plus the stored offset.
Clock serverClockOf(qint64 offsetMs);

class MembersRepositoryHolder : public frame::Notifier {
    Q_OBJECT
public:
    explicit MembersRepositoryHolder(frame::ProviderContainer& c);
    MembersRepository& repository() const { return *current_; }
    std::shared_ptr<MembersRepository> shared() const { return current_; }

private:
    void rebuild();
    frame::ProviderContainer* c_;
    std::shared_ptr<MembersRepository> current_;
};

// Follows only the user id and the gym's time zone of the session.
class CheckinServiceHolder : public frame::Notifier {
    Q_OBJECT
public:
    explicit CheckinServiceHolder(frame::ProviderContainer& c);
    CheckinService& service() const { return *current_; }

private:
    void rebuild();
    frame::ProviderContainer* c_;
    std::shared_ptr<MembersRepository> repository_;
    std::shared_ptr<CheckinService> current_;
    qint64 userId_ = -1;
    QString zone_;
};

// Follows only the user id and the gym's currency of the session.
class DropInServiceHolder : public frame::Notifier {
    Q_OBJECT
public:
    explicit DropInServiceHolder(frame::ProviderContainer& c);
    DropInService& service() const { return *current_; }

private:
    void rebuild();
    frame::ProviderContainer* c_;
    std::shared_ptr<DropInService> current_;
    qint64 userId_ = -1;
    QString currency_;
};

extern const frame::Provider<MembersRepositoryHolder> membersRepositoryProvider;
extern const frame::Provider<CheckinServiceHolder> checkinServiceProvider;
extern const frame::Provider<DropInServiceHolder> dropInServiceProvider;

}  // namespace korvane::members

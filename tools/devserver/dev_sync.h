#pragma once
// The sync side of the development server: every synced row of the gym as a JSON
// record with a change number, the push of outbox operations (idempotent by op id)
// and the pull of changes after an opaque cursor.
#include "dev_config.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

struct sqlite3;

namespace korvane::devserver {

// A request the sync endpoints refuse (answered 422).
class SyncRequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The signed-in account behind a push: every row it makes is its, and its role decides
// which operations it may push.
struct Pusher {
    long long userId = 0;
    std::string role;  // owner, staff, checkin
    // The gym lets staff sell at a price other than the plan's.
    bool staffCanOverridePrice = false;
};

class SyncStore {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit SyncStore(sqlite3* db);

    // The server's time; tests move it on.
    void setClock(Clock clock);
    std::chrono::system_clock::time_point now() const;

    // Adds the configured rows and the gym's users once; later runs keep what changed.
    void seed(const std::vector<SeedRecord>& seeds);

    // The "data" of the push answer. Call inside the server's lock.
    nlohmann::json push(const nlohmann::json& body, const Pusher& pusher);
    // The whole pull answer (data and meta), statuses settled first.
    nlohmann::json pull(const std::optional<std::string>& cursor, int limit);

    // Stores the status that time has given the subscriptions since they were written
    // (upcoming to active, active to expiring, expiring to expired), so that pulls and
    // reports read it. Cheap when nothing is due.
    void settle();
    // The gym's reminder days changed: every running subscription is settled again.
    void expiringWindowChanged();
    // The gym's currency changed: every plan not archived takes the new code, as the
    // desks rewrite theirs; the change enters the pull.
    void rewritePlanCurrency(const std::string& currency);

    // A member's stored row; none when unknown or deleted.
    std::optional<nlohmann::json> member(const std::string& id);
    // Sets the member's photo_url and photo_updated_at (null clears them) as a change
    // the next pull carries.
    void setMemberPhoto(const std::string& id, const nlohmann::json& url, const nlohmann::json& updatedAt);
    // Sets the member's card_status, card_sent_at and card_error as a change the next pull
    // carries.
    void setMemberCard(const std::string& id, const std::string& status, const nlohmann::json& sentAt,
                       const nlohmann::json& error);

    // ---- Plans: changed on the server first; every change enters the pull.

    // A field the plan routes refuse, keyed as in the request body (answered 422).
    struct PlanFieldError {
        std::string field;
        std::string problem;  // "required" or "invalid"
    };
    // The gym's plans, deleted ones left out; only active ones unless asked.
    nlohmann::json plans(bool includeInactive);
    std::optional<nlohmann::json> plan(long long id);
    // A new plan from a POST body in the gym's currency; the error names the field.
    std::variant<nlohmann::json, PlanFieldError> createPlan(const nlohmann::json& body, const std::string& currency);
    // Only the given keys change; a new price is recorded in the price history. None for
    // an unknown plan.
    std::optional<std::variant<nlohmann::json, PlanFieldError>> updatePlan(long long id, const nlohmann::json& body,
                                                                           long long userId);
    nlohmann::json priceHistory(long long planId);

    // Every stored row of a table, deleted ones left out; for the reports.
    std::vector<nlohmann::json> rows(const std::string& table);

private:
    nlohmann::json apply(const std::string& type, const nlohmann::json& payload, const Pusher& pusher);
    std::string nowText() const;
    // The largest of the gym's reminder days, the desks' expiring window.
    int expiringWindow();
    // Writes a subscription and when the clock alone next changes its status.
    void putSubscription(const std::string& id, const nlohmann::json& data);
    void writeStatusDue(const std::string& id, const nlohmann::json& data, int window);
    bool isReversed(const std::string& paymentId, const nlohmann::json& payment);
    std::optional<nlohmann::json> get(const std::string& table, const std::string& id);
    void put(const std::string& table, const std::string& id, const nlohmann::json& data);
    void remove(const std::string& table, const std::string& id);
    long long next(const std::string& counter);
    std::optional<std::string> memberWithPhone(const std::string& phone, const std::string& exceptId);
    void exec(const std::string& sql);

    sqlite3* m_db;
    Clock m_clock;
};

}  // namespace korvane::devserver

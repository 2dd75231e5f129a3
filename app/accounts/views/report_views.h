#pragma once
// What the report pages and the Accounts screen show, as plain values: the error panel's
// texts, the freshness caption, member, guest and custom-price rows, the profit card and
// the gender card. Colours are named by role ("", "warning", "info", "success", "danger")
// and picked from the theme by the views.
#include "app/accounts/data/report_providers.h"
#include "app/frame/gym_context.h"
#include "app/server/report_models.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QVariantMap>

#include <exception>
#include <optional>

namespace korvane::accounts {

// Icon and text of the panel shown when a report has no figures and its load failed.
struct ReportErrorView {
    QString icon;
    QString text;
    QVariantMap toMap() const;
};
ReportErrorView reportErrorView(const std::exception_ptr& failure, bool english);

// "Updated …" for a fresh answer, "Offline — last updated …" for a saved copy.
struct FreshnessView {
    QString icon;
    QString text;
    QString color;
    QVariantMap toMap() const;
};
FreshnessView freshnessView(const QDateTime& at, bool fromCache, const QDateTime& now, const frame::GymContext& ctx,
                            bool english);

// The member page of a report row, only for an id of letters, digits and dashes (1 to
// 64): an id from the server never becomes another route.
std::optional<QString> reportMemberRoute(const QString& memberId);

// Whole days from today to the subscription's last day, both in the gym's zone; a day
// already past gives 0, more than 9999 gives 9999. None without a current subscription.
std::optional<qint64> expiringDaysLeft(const std::optional<server::ReportSubscription>& current, const QDateTime& now,
                                       const QTimeZone& gymZone);

// The windows of the follow-up pages and the guests' threshold, by plural form.
QString withinDaysText(qint64 days, const frame::GymContext& ctx, bool english);
QString noCheckinText(qint64 days, const frame::GymContext& ctx, bool english);
QString visitsAMonthText(qint64 visits, const frame::GymContext& ctx, bool english);

// One row of a report list.
struct ReportRowView {
    QString title;
    QString subtitle;
    QString detail;  // a second subtitle line
    QString detailIcon;
    QString detailColor;
    QString trailing;
    QString trailingColor;
    QString avatarId;  // empty: the guest's plain avatar
    QString avatarName;
    QString route;  // empty: the row has no tap action
    QVariantMap toMap() const;
};
ReportRowView reportMemberRow(const server::ReportMember& member, const QString& trailing, const QString& trailingColor,
                              const frame::GymContext& ctx, bool english);
ReportRowView frequentGuestRow(const server::FrequentGuest& guest, const QString& currency,
                               const frame::GymContext& ctx, bool english);
// memberName: the local member's name, none while unknown; lookups: none while loading.
ReportRowView customPriceRow(const server::ReportSubscription& sub, const std::optional<QString>& memberName,
                             const ReportLookups* lookups, const QString& gymCurrency, const frame::GymContext& ctx,
                             bool english);

// Revenue, expenses, members, check-ins and daily entries all 0.
bool summaryIsEmpty(const server::ReportSummary& summary);

struct StatTileView {
    QString label;
    QString value;
    QString icon;
    QString color;
    bool emphasised = false;
    QVariantMap toMap() const;
};
// The headline, then four rows of two tiles.
struct ProfitCardView {
    StatTileView headline;
    QList<QList<StatTileView>> rows;
    QVariantMap toMap() const;
};
ProfitCardView profitCardView(const server::ReportSummary& summary, const QString& currency,
                              const frame::GymContext& ctx, bool english);

// The gender table and the revenue by plan audience; absent when the server sent neither.
struct GenderRowView {
    QString label;
    QString women;
    QString men;
    QString unknown;
};
struct DashboardFiguresView {
    QString title;
    QList<GenderRowView> rows;
    bool showNotSet = false;
    QStringList columns;  // "Women", "Men" and, with some unknown gender, "Not set"
    bool hasAudience = false;
    QString audienceTitle;
    QList<std::pair<QString, QString>> audience;
    QVariantMap toMap() const;
};
std::optional<DashboardFiguresView> dashboardFiguresView(const server::ReportSummary& summary, const QString& currency,
                                                         const frame::GymContext& ctx, bool english);

}  // namespace korvane::accounts

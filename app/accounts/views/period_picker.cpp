/*
 * Backs the period chips by reading and writing the shared report period, so that whatever else
 * follows that provider sees the same choice. A plain chip sets the period at once through choose.
 * The custom chip only opens the range picker, and the period changes later, when rangePicked
 * receives the confirmed days. The model stores nothing but the app object and finds the container
 * through it on each call.
 */
#include "app/accounts/views/period_picker.h"

#include "app/accounts/views/accounts_texts.h"
#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"

namespace korvane::accountsviews {

using accounts::ReportPeriod;
using accounts::ReportPeriodKind;

frame::DateRangePickRequest pickReportRange(const ReportPeriod& current, const QDate& today,
                                            const frame::GymContext& ctx)
{
    // reportRangeChoice works out both the selectable limits and the range to open on; this
    // function only passes them on with today and the help text.
    const accounts::ReportRangeChoice choice = accounts::reportRangeChoice(current, today);
    return frame::pickDateRange(choice.firstDay, choice.lastDay, choice.initialFrom, choice.initialTo, today,
                                texts::pickRange.pick(ctx.locale() == QLatin1String("en")));
}

PeriodPickerModel::PeriodPickerModel(QObject* parent) : QObject(parent) {}

frame::ProviderContainer* PeriodPickerModel::container() const
{
    return frame::AppScope::containerFor(app_);
}

void PeriodPickerModel::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    frame::ProviderContainer* c = container();
    if (!c) return;
    for (frame::Notifier* n : std::initializer_list<frame::Notifier*>{&c->read(accounts::reportPeriodProvider),
                                                                      &c->read(frame::gymContextProvider)}) {
        connect(n, &frame::Notifier::changed, this, &PeriodPickerModel::changed);
    }
    emit changed();
}

QVariantList PeriodPickerModel::options() const
{
    frame::ProviderContainer* c = container();
    // Without a container the chips are still listed, with Arabic labels.
    const bool en = c && c->read(frame::gymContextProvider).value().locale() == QLatin1String("en");
    QVariantList out;
    // The int of each kind is the chip's value: it comes back as the argument of choose() and is
    // what selected() is compared with.
    const std::pair<ReportPeriodKind, const frame::AppText*> chips[] = {
        {ReportPeriodKind::today, &texts::periodToday},
        {ReportPeriodKind::month, &texts::periodMonth},
        {ReportPeriodKind::year, &texts::periodYear},
        {ReportPeriodKind::custom, &texts::periodCustom}};
    for (const auto& [kind, text] : chips) out.append(QVariantMap{{"value", int(kind)}, {"label", text->pick(en)}});
    return out;
}

int PeriodPickerModel::selected() const
{
    frame::ProviderContainer* c = container();
    // -1 is below every kind, so no chip is marked while there is no container.
    return c ? int(c->read(accounts::reportPeriodProvider).state().kind) : -1;
}

bool PeriodPickerModel::custom() const
{
    return selected() == int(ReportPeriodKind::custom);
}

QString PeriodPickerModel::rangeText() const
{
    frame::ProviderContainer* c = container();
    // The stored period has from and to days for this text only when it is custom; for the other
    // kinds the text stays empty.
    if (!c || !custom()) return {};
    const ReportPeriod p = c->read(accounts::reportPeriodProvider).state();
    const frame::GymContext ctx = c->read(frame::gymContextProvider).value();
    return ctx.formatShortCalendarDate(p.from) + QStringLiteral(" – ") + ctx.formatShortCalendarDate(p.to);
}

bool PeriodPickerModel::choose(int kind, QObject* rangePickerModel)
{
    frame::ProviderContainer* c = container();
    // The value comes from QML as a plain int, so it is checked before the cast below. The check
    // relies on today being the first kind in the enum and custom the last; a kind added outside
    // them would be refused.
    if (!c || kind < int(ReportPeriodKind::today) || kind > int(ReportPeriodKind::custom)) return false;
    if (kind == int(ReportPeriodKind::custom)) return showReportRangePicker(rangePickerModel);
    c->read(accounts::reportPeriodProvider).setKind(ReportPeriodKind(kind));
    // False tells the view that there is no sheet to show, not that the choice failed.
    return false;
}

bool PeriodPickerModel::showReportRangePicker(QObject* rangePickerModel)
{
    frame::ProviderContainer* c = container();
    // The cast gives null for a null object or one of another type, and the result is then false,
    // so the view does not show a sheet that was never filled.
    auto* picker = qobject_cast<frame::DateRangePickerModel*>(rangePickerModel);
    if (!c || !picker) return false;
    picker->open(pickReportRange(c->read(accounts::reportPeriodProvider).state(), accounts::gymToday(*c),
                                 c->read(frame::gymContextProvider).value()));
    return true;
}

void PeriodPickerModel::rangePicked(const QString& startIso, const QString& endIso)
{
    frame::ProviderContainer* c = container();
    const QDate a = QDate::fromString(startIso, Qt::ISODate);
    const QDate b = QDate::fromString(endIso, Qt::ISODate);
    // Both days must parse before anything is stored. A text such as "2023-02-30" gives an invalid
    // date, and the current period then stays as it was.
    if (!c || !a.isValid() || !b.isValid()) return;
    c->read(accounts::reportPeriodProvider).setCustom(a, b);
}

}  // namespace korvane::accountsviews

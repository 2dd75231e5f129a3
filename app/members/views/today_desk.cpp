/*
 * Builds the texts and rows for today's visits and keeps them current. setApp() ties the
 * controller to the app's providers and creates the source of the visits, whose changes are copied
 * into the controller's own lists. refresh() then derives the count, the split and the rows from
 * those copies, and show() feeds the same step from fixed lists. Language and gym context are part
 * of that input, so a change in either runs the whole chain again.
 */
#include "app/members/views/today_desk.h"

#include "app/frame/app_localizations.h"
#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/members/core/desk_session.h"
#include "app/members/data/members_providers.h"
#include "app/members/views/checkin_rules.h"
#include "app/members/views/members_texts.h"
#include "app/sync/core/sync_providers.h"

#include <algorithm>

namespace korvane::membersviews {

namespace {
// The trailing space separates the word from the count appended right after it.
constexpr frame::AppText menWord{"رجال ", "Men "};
constexpr frame::AppText womenWord{"نساء ", "Women "};
constexpr frame::AppText notSetWord{"غير محدد ", "Not set "};
constexpr frame::AppText guestWord{"زائر", "Guest"};
constexpr const frame::AppText& dropInWord = texts::dropIn;
constexpr frame::AppText sheetTitle{"زيارات اليوم", "Today's visits"};
constexpr frame::AppText noVisits{"لا زيارات بعد اليوم.", "No visits yet today."};
constexpr const frame::AppText& exceptionWord = texts::exception;
const QString kSeparator = QStringLiteral(" · ");
}  // namespace

QString peopleTodayText(const frame::GymContext& ctx, qint64 count, bool english)
{
    auto l10n = frame::lookupAppLocalizations(english ? QStringLiteral("en") : QStringLiteral("ar"));
    // Digits are localized last, over the finished sentence, because the count is already written
    // into it by then.
    return ctx.localizeDigits(l10n->peopleToday(count));
}

QString genderSplitText(const frame::GymContext& ctx, const members::GenderSplit& split, bool english)
{
    QString text = menWord.pick(english) + frame::formatCount(ctx, split.men) + kSeparator + womenWord.pick(english)
                   + frame::formatCount(ctx, split.women);
    // With 12 men, 8 women and nobody unknown, the text ends after the women; the third part
    // appears from one unknown on.
    if (split.unknown > 0) text += kSeparator + notSetWord.pick(english) + frame::formatCount(ctx, split.unknown);
    return text;
}

QVariantMap TodayEntry::toMap() const
{
    // The keys must match the names in roleNames(), since the model looks values up by them.
    // atMicros is left out: it serves only the sorting.
    return {{"dropIn", dropIn},         {"name", name},          {"title", title},
            {"subtitle", subtitle},     {"trailing", trailing},  {"resultLabel", resultLabel},
            {"resultRole", resultRole}, {"exception", exception}};
}

QList<TodayEntry> todayEntries(const QList<members::TodayCheckin>& checkins, const QList<db::DailyEntryRow>& dropIns,
                               const frame::GymContext& ctx, bool english, const QString& gymCurrency)
{
    QList<TodayEntry> out;
    for (const auto& c : checkins) {
        TodayEntry e;
        e.name = c.memberName;
        e.title = c.memberName;
        e.subtitle = ctx.formatTime(c.checkin.checkedInAt.toQDateTime());
        e.resultLabel = checkinResultLabel(c.checkin.result, english);
        e.resultRole = checkinResultColorRole(c.checkin.result);
        // The mark depends on an override reason being present, not on what it says.
        e.exception = c.checkin.overrideReason.has_value();
        e.atMicros = c.checkin.checkedInAt.micros();
        out.append(e);
    }
    for (const auto& d : dropIns) {
        TodayEntry e;
        e.dropIn = true;
        // A missing name and one of only spaces both end up empty here, so the title falls back to
        // the phone, then to the guest word. The name field itself stays empty for drop-ins.
        const QString name = d.guestName.value_or(QString()).trimmed();
        const QString phone = d.guestPhone.value_or(QString());
        e.title = !name.isEmpty()    ? name
                  : !phone.isEmpty() ? frame::bidiIsolate(ctx.localizeDigits(phone))
                                     : guestWord.pick(english);
        e.subtitle = ctx.formatTime(d.enteredAt.toQDateTime()) + kSeparator + dropInWord.pick(english);
        // An empty currency counts as a missing one: an entry without its own takes the gym's, say
        // USD, and SYP applies only when both are lacking.
        const QString currency = d.currency && !d.currency->isEmpty() ? *d.currency
                                 : !gymCurrency.isEmpty()             ? gymCurrency
                                                                      : QStringLiteral("SYP");
        e.trailing = ctx.formatMoney(d.amount, currency);
        e.atMicros = d.enteredAt.micros();
        out.append(e);
    }
    // Sorts on the raw microseconds, not the formatted time. The sort is stable, so at equal times
    // check-ins stay ahead of drop-ins, as they were appended.
    std::stable_sort(out.begin(), out.end(),
                     [](const TodayEntry& a, const TodayEntry& b) { return a.atMicros > b.atMicros; });
    return out;
}

int TodayEntriesModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent has none to report.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TodayEntriesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    // Goes from role to name to map key; a role that roleNames() lacks finds no key and gives an
    // invalid QVariant.
    return rows_.at(index.row()).value(QString::fromLatin1(roleNames().value(role)));
}

QHash<int, QByteArray> TodayEntriesModel::roleNames() const
{
    return {{DropInRole, "dropIn"},          {NameRole, "name"},          {TitleRole, "title"},
            {SubtitleRole, "subtitle"},      {TrailingRole, "trailing"},  {ResultLabelRole, "resultLabel"},
            {ResultColorRole, "resultRole"}, {ExceptionRole, "exception"}};
}

// Converts each entry once, between the begin and end calls a view needs to drop its old rows. It
// is a full reset, even when a single visit was added.
void TodayEntriesModel::reset(const QList<TodayEntry>& rows)
{
    beginResetModel();
    rows_.clear();
    for (const auto& r : rows) rows_.append(r.toMap());
    endResetModel();
}

TodayController::TodayController(QObject* parent) : QObject(parent) {}
TodayController::~TodayController() = default;

void TodayController::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    frame::ProviderContainer* c = frame::AppScope::containerFor(app);
    if (!c) return;
    // Rebuilds everything that depends on the providers. The container is held as a bare pointer,
    // so it must outlive every reload.
    reload_ = [this, c] {
        const auto& session = c->read(members::deskSessionProvider).state();
        ctx_ = c->read(frame::gymContextProvider).value();
        english_ = c->read(frame::localeProvider).state() == QLatin1String("en");
        currency_ = members::deskCurrency(session);
        // ctx_ has to be set before this, because its location picks the time zone; the desk
        // session's zone is used only when the location has no id. Assigning destroys the previous
        // source, and its connection goes with it.
        visits_ = std::make_unique<members::TodayVisits>(
            c->read(frame::appDatabaseProvider), members::serverClockOf(c->read(sync::serverClockProvider)),
            ctx_->location().id().isEmpty() ? members::deskTimeZone(session) : QString::fromUtf8(ctx_->location().id()),
            c->read(frame::timerServiceProvider));
        connect(visits_.get(), &members::TodayVisits::changed, this, [this] {
            checkins_ = visits_->checkins();
            dropIns_ = visits_->dropIns();
            refresh();
        });
        // The connection above reports only later changes, so whatever the new source already
        // holds is copied once by hand.
        checkins_ = visits_->checkins();
        dropIns_ = visits_->dropIns();
        refresh();
    };
    for (frame::Notifier* n :
         std::initializer_list<frame::Notifier*>{&c->read(frame::gymContextProvider), &c->read(frame::localeProvider),
                                                 &c->read(members::deskSessionProvider)}) {
        // A change of context, language or session replaces the visits source too, not just the
        // texts.
        connect(n, &frame::Notifier::changed, this, [this] { reload_(); });
    }
    reload_();
    emit changed();
}

void TodayController::show(QList<members::TodayCheckin> checkins, QList<db::DailyEntryRow> dropIns,
                           frame::GymContext ctx, bool english, QString gymCurrency)
{
    // Fills the same fields as the live source; without an app set, nothing overwrites them.
    checkins_ = std::move(checkins);
    dropIns_ = std::move(dropIns);
    ctx_ = std::move(ctx);
    english_ = english;
    currency_ = std::move(gymCurrency);
    refresh();
}

void TodayController::refresh()
{
    // Without a context no number or time can be formatted, so the previous state stays and
    // nothing is emitted.
    if (!ctx_) return;
    const members::GenderSplit split = members::genderSplitOf(checkins_, dropIns_);
    count_ = split.total();
    people_ = peopleTodayText(*ctx_, count_, english_);
    split_ = genderSplitText(*ctx_, split, english_);
    // The rows are replaced before changed() goes out, so bindings that react to it find texts,
    // count and rows in agreement.
    entries_.reset(todayEntries(checkins_, dropIns_, *ctx_, english_, currency_));
    emit changed();
}

// Picked on each read, so changed() after a language switch is enough to renew them.
QVariantMap TodayController::texts() const
{
    return {{"title", sheetTitle.pick(english_)},
            {"empty", noVisits.pick(english_)},
            {"exception", exceptionWord.pick(english_)}};
}

}  // namespace korvane::membersviews

/*
 * Builds the texts, hints and buttons of one member's page and keeps them current as the data
 * changes. Setting the app and the member id, in either order, lets start() wire the controller:
 * it sets up the load of the detail, listens to the language, the gym context and the plans, and
 * passes results to show() or showPlans(). Those store the raw parts and emit changed; view() then
 * rebuilds the page from them through memberDetailView(), a free function that knows nothing of
 * the controller. Deleting runs as a coroutine that may outlive the page, so it holds the
 * controller weakly.
 */
#include "app/members/views/member_detail.h"

#include "app/frame/app_localizations.h"
#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/members/data/members_filter.h"
#include "app/members/data/members_providers.h"
#include "app/members/views/checkin_rules.h"
#include "app/members/views/members_texts.h"
#include "app/server/api_error.h"
#include "app/server/server_texts.h"
#include "app/subscriptions/data/subscriptions_providers.h"

namespace korvane::membersviews {

namespace {
using frame::AppText;
// The number stands between these two, so they carry the spacing and the comma themselves:
// "Temporary No. 12, confirmed when synced".
constexpr AppText tempPrefix{"رقم مؤقت ", "Temporary No. "};
constexpr AppText tempSuffix{"، يُثبَّت عند المزامنة", ", confirmed when synced"};
constexpr AppText importedText{"مستورد", "Imported"};
constexpr AppText addNumber{"إضافة رقم", "Add a number"};
constexpr AppText addGender{"أكمل الجنس", "Add the gender"};
constexpr AppText noSub{"لا يوجد اشتراك بعد.", "No subscription yet."};
constexpr AppText frozenSince{"مجمّد منذ ", "Frozen since "};
constexpr AppText ended{"انتهى في ", "Ended "};
constexpr AppText ends{"ينتهي في ", "Ends "};
// A reference to the shared text, so this page and the status chip cannot drift apart in wording.
constexpr const AppText& starts = texts::chipStartsPrefix;
constexpr AppText newSub{"اشتراك جديد", "New subscription"};
constexpr AppText extend{"تمديد", "Extend"};
constexpr AppText renew{"تجديد", "Renew"};
constexpr AppText noVisitsText{"لم يسجّل حضوراً بعد.", "No visits yet."};
constexpr AppText joinedPrefix{"انضمّ في ", "Joined "};
constexpr AppText missing{"هذا العضو غير موجود أو حُذف.", "This member doesn't exist or was deleted."};
constexpr AppText edit{"تعديل", "Edit"};
constexpr AppText deleteMemberText{"حذف العضو", "Delete member"};
constexpr AppText deleteTitlePrefix{"حذف ", "Delete "};
constexpr AppText deleteTitleSuffix{"؟", "?"};
constexpr AppText deleteBody{"سيختفي من القائمة على كل الأجهزة. دفعاته السابقة تبقى في الحسابات.",
                             "They disappear from the list on every device. Their past payments stay in the accounts."};
constexpr const AppText& cancel = frame::texts::cancel;
constexpr AppText deleted{"حُذف العضو.", "Member deleted."};
constexpr AppText subscriptionTitle{"الاشتراك", "Subscription"};
constexpr AppText recentVisits{"آخر الزيارات", "Recent visits"};
constexpr const AppText& exception = texts::exception;
constexpr AppText editStartText{"تعديل البداية", "Edit start date"};
}  // namespace

// The keys are the names the page reads through the view property; renaming one here breaks its
// reader without a compile error.
QVariantMap MemberDetailView::toMap() const
{
    return {{"name", name},
            {"number", number},
            {"phone", phone},
            {"photoPath", photoPath},
            {"joined", joined},
            {"imported", imported},
            {"dormant", dormant},
            {"chip", chip},
            {"hints", hints},
            {"summaryLines", summaryLines},
            {"subscriptionEmpty", subscriptionEmpty},
            {"renewLabel", renewLabel},
            {"extendHint", extendHint},
            {"editStart", editStart},
            {"visits", visits},
            {"noVisits", noVisits}};
}

// The hint promises the end date after one more period. It starts from the latest end among the
// subscriptions that are not cancelled, because a renewal may already be queued behind the running
// one. Example: the running one ends on 10 March, the queued one on 9 April, and the plan lasts 30
// days, so the hint shows 9 May and not 9 April.
QString extendHintText(const members::MemberDetail& d, const PlansById& plans, const frame::GymContext& ctx,
                       bool english)
{
    using members::MembershipStatus;
    const MembershipStatus s = d.state.status;
    const auto& c = d.state.subscription;
    // All three conditions are needed: frozen, expired and upcoming members get no hint, and the
    // subscription and daysLeft are dereferenced below.
    if ((s != MembershipStatus::active && s != MembershipStatus::expiring) || !c || !d.state.daysLeft) return {};
    const auto plan = plans.constFind(c->planId);
    // The plans may not have arrived yet; the hint then stays empty until showPlans() brings them
    // and the view is rebuilt.
    if (plan == plans.constEnd()) return {};
    db::DateTime end = c->endsAt;
    for (const db::SubscriptionRow& other : d.subscriptions) {
        // The current subscription is usually in this list too; comparing it with itself changes
        // nothing.
        if (other.status != db::SubscriptionStatus::cancelled && end.isBefore(other.endsAt)) end = other.endsAt;
    }
    // The plan's length is added as seconds: 30 days are 30 × 24 × 3600 = 2,592,000.
    const db::DateTime newEnd = end.addSecs(plan->durationDays * 24 * 3600);
    auto l10n = frame::lookupAppLocalizations(english ? QStringLiteral("en") : QStringLiteral("ar"));
    return ctx.localizeDigits(
        l10n->daysLeftAfterExtending(*d.state.daysLeft, frame::formatGymDate(ctx, newEnd.toQDateTime())));
}

// Fills the view from top to bottom without reading any controller state. The owner flag affects
// the start-date button alone, and the plans affect the extend hint alone; with the default empty
// plans the rest of the page is complete.
MemberDetailView memberDetailView(const members::MemberDetail& d, const frame::GymContext& ctx, bool english,
                                  bool owner, const PlansById& plans)
{
    using members::MembershipStatus;
    const db::MemberRow& m = d.member;
    const auto date = [&](const db::DateTime& t) { return frame::formatGymDate(ctx, t.toQDateTime()); };
    MemberDetailView v;
    v.name = m.name;
    // Digits are localized first and the result is then isolated, so that a number inside
    // right-to-left text keeps its own order.
    const QString n = frame::bidiIsolate(ctx.localizeDigits(m.membershipNumber));
    v.number = m.isProvisionalNumber ? tempPrefix.pick(english) + n + tempSuffix.pick(english)
                                     : texts::numberPrefix.pick(english) + n;
    // hasNoPhone() guards the dereference of the optional phone; without it a member with no
    // number would be read through an empty optional.
    if (!members::hasNoPhone(m)) v.phone = frame::bidiIsolate(ctx.localizeDigits(*m.phone));
    // The local photo wins over the cached one; with neither the path is empty.
    v.photoPath = m.photoLocalPath.value_or(m.photoCachedPath.value_or(QString()));
    v.imported = m.source == QLatin1String("import");
    v.dormant = members::isDormant(m);
    v.chip = statusChipView(d.state, ctx, english).toMap();
    // This local route hides the button text of the same name for the rest of the function.
    const QString edit = QStringLiteral("/members/") + m.id + QStringLiteral("/edit");
    // Hints are appended in order of urgency: the danger hint first, then the two warnings. A
    // needsFix value other than "phone" is shown as a name problem.
    if (m.needsFix) {
        v.hints.append(QVariantMap{
            {"key", "member-needs-fix-hint"},
            {"text", (*m.needsFix == QLatin1String("phone") ? texts::fixPhone : texts::fixName).pick(english)},
            {"route", edit},
            {"role", "danger"},
            {"icon", "error-circle"}});
    }
    if (members::hasNoPhone(m)) {
        // The query part tells the edit page which field to focus; the other hints open the same
        // page without it.
        v.hints.append(
            QVariantMap{{"key", "member-phone-hint"},
                        {"text", texts::noPhone.pick(english) + QStringLiteral(" · ") + addNumber.pick(english)},
                        {"route", edit + QStringLiteral("?focus=phone")},
                        {"role", "warning"},
                        {"icon", "phone-off"}});
    }
    if (!m.gender) {
        v.hints.append(QVariantMap{{"key", "member-gender-hint"},
                                   {"text", addGender.pick(english)},
                                   {"route", edit},
                                   {"role", "warning"},
                                   {"icon", "edit"}});
    }
    const MembershipStatus s = d.state.status;
    if (const auto& c = d.state.subscription) {
        // A frozen subscription shows when the freeze began in place of an end date.
        if (s == MembershipStatus::frozen) {
            for (const auto& f : d.freezes) {
                // Earlier freezes that were resumed, and freezes of other subscriptions, are
                // skipped; the first open one ends the search. If none matches, no date line is
                // added.
                if (f.subscriptionId == c->id && !f.resumedAt) {
                    v.summaryLines << frozenSince.pick(english) + date(f.frozenAt);
                    break;
                }
            }
        } else if (s == MembershipStatus::expired) {
            v.summaryLines << ended.pick(english) + date(c->endsAt);
        } else {
            // Active, expiring and upcoming all come here. An upcoming one then gets its start as
            // a second line, after the end.
            v.summaryLines << ends.pick(english) + date(c->endsAt);
        }
        if (s == MembershipStatus::upcoming) v.summaryLines << starts.pick(english) + date(c->startsAt);
        if (d.state.daysLeft) {
            auto l10n = frame::lookupAppLocalizations(english ? QStringLiteral("en") : QStringLiteral("ar"));
            v.summaryLines << ctx.localizeDigits(l10n->daysLeft(*d.state.daysLeft));
        }
    } else {
        v.subscriptionEmpty = noSub.pick(english);
    }
    // Chooses the one action under the card. Upcoming leaves renewLabel empty, which hides the
    // renew button, and offers the start-date edit to the owner instead. The default covers
    // active, expiring and frozen, which all say "Extend".
    switch (s) {
    case MembershipStatus::upcoming:
        v.editStart = owner;
        break;
    case MembershipStatus::none:
        v.renewLabel = newSub.pick(english);
        break;
    case MembershipStatus::expired:
        v.renewLabel = renew.pick(english);
        break;
    default:
        v.renewLabel = extend.pick(english);
        break;
    }
    v.extendHint = extendHintText(d, plans, ctx, english);
    // Shows at most five visits in the order the detail holds them: seven check-ins give the first
    // five, two give both.
    for (int i = 0; i < d.recentCheckins.size() && i < 5; ++i) {
        const db::CheckinRow& c = d.recentCheckins.at(i);
        v.visits.append(QVariantMap{
            {"id", c.id},
            {"when", date(c.checkedInAt) + QStringLiteral(" ") + ctx.formatTime(c.checkedInAt.toQDateTime())},
            {"result", checkinResultLabel(c.result, english)},
            {"resultRole", checkinResultColorRole(c.result)},
            {"exception", c.overrideReason.has_value()}});
    }
    if (d.recentCheckins.isEmpty()) v.noVisits = noVisitsText.pick(english);
    v.joined = joinedPrefix.pick(english) + date(m.joinedAt);
    return v;
}

MemberDetailController::MemberDetailController(QObject* parent) : QObject(parent) {}

// The default is an empty QUrl, which a reader takes as "no card row"; the app replaces it by
// binding the provider.
const frame::Provider<QUrl> memberCardTileProvider{QStringLiteral("memberCardTileProvider"),
                                                   [](frame::ProviderContainer&) { return std::make_unique<QUrl>(); }};

// Read afresh on each call; without a container the answer is the same empty URL as the unbound
// default.
QUrl MemberDetailController::cardTile() const
{
    frame::ProviderContainer* c = frame::AppScope::containerFor(app_);
    return c ? c->read(memberCardTileProvider) : QUrl();
}

void MemberDetailController::setApp(QObject* app)
{
    // Setting the same object again does nothing, so a repeated binding causes no second start.
    if (app_ == app) return;
    app_ = app;
    start();
}

// Works as setApp() does: whichever of the two setters comes last completes the pair that start()
// waits for.
void MemberDetailController::setMemberId(const QString& id)
{
    if (id_ == id) return;
    id_ = id;
    start();
}

// Does its wiring once, when both the container and a non-empty id are present; earlier calls
// return without effect. started_ keeps the connections below from being made twice, which would
// double every update.
void MemberDetailController::start()
{
    frame::ProviderContainer* c = frame::AppScope::containerFor(app_);
    if (!c || id_.isEmpty() || started_) return;
    started_ = true;
    // The loader keeps its own copy of the id and does not touch the controller, so a load still
    // running when the page goes away reads no dead object.
    const QString id = id_;
    std::function<QCoro::Task<std::optional<members::MemberDetail>>()> loader = [c, id]() {
        return c->read(members::membersRepositoryProvider).repository().loadDetail(id);
    };
    // Until this is set confirmDelete() returns at once, so a delete cannot run before the wiring.
    deleteMember = [c](QString memberId) {
        return c->read(members::membersRepositoryProvider).repository().deleteMember(memberId);
    };
    showMessage = [c](const QString& text) { c->read(frame::messengerKeyProvider).show(text); };
    // The load callbacks below test this pointer, since a result can arrive after the page was
    // destroyed.
    QPointer<MemberDetailController> self(this);
    // The page's texts follow the app language and the gym's digits at once.
    for (frame::Notifier* n : std::initializer_list<frame::Notifier*>{&c->read(frame::localeProvider),
                                                                      &c->read(frame::gymContextProvider)}) {
        connect(n, &frame::Notifier::changed, this, [this, c] {
            english_ = c->read(frame::localeProvider).state() == QLatin1String("en");
            // The context is refreshed here once show() has supplied the first one. Before that
            // view() stays empty, and the first result brings the context along.
            if (ctx_) ctx_ = c->read(frame::gymContextProvider).value();
            emit changed();
        });
    }
    // Asked anew at each load result. Without a desk session the answer is false, so the owner's
    // actions stay hidden.
    const auto isOwner = [c] {
        const auto& s = c->read(members::deskSessionProvider).state();
        return s && s->role == QLatin1String("owner");
    };
    // The tables are those the page depends on; a change in one of them leads to a fresh load. A
    // result goes through show(), which also clears an earlier failure.
    members::reloadOnChange<std::optional<members::MemberDetail>>(
        c->read(frame::appDatabaseProvider),
        {QStringLiteral("members"), QStringLiteral("subscriptions"), QStringLiteral("subscription_freezes"),
         QStringLiteral("payments"), QStringLiteral("checkins")},
        loader,
        [self, c, isOwner](const std::optional<members::MemberDetail>& d) {
            if (self) {
                self->show(d, c->read(frame::gymContextProvider).value(),
                           c->read(frame::localeProvider).state() == QLatin1String("en"), isOwner());
            }
        },
        [self](std::exception_ptr) {
            if (self) {
                // The last detail is kept, but body() reports "failure" first, so the page shows
                // the failure until a later load succeeds.
                self->failed_ = true;
                emit self->changed();
            }
        },
        this);
    // Every stored plan, archived ones too: the hint needs the plan's length.
    auto& plans = c->read(subscriptions::plansByIdProvider);
    connect(&plans, &frame::Notifier::changed, this, [this, &plans] {
        // Without plans the hint stays hidden; the page itself is unaffected.
        if (plans.hasValue()) showPlans(plans.value());
    });
    // Plans that were loaded before the connection was made send no signal for it, so they are
    // taken directly.
    if (plans.hasValue()) plans_ = plans.value();
}

// An empty detail means that the member was not found, not that the load failed. All parts are
// stored before the single signal, so a reader never sees a new detail with an old context.
void MemberDetailController::show(std::optional<members::MemberDetail> detail, frame::GymContext ctx, bool english,
                                  bool owner)
{
    detail_ = std::move(detail);
    ctx_ = std::move(ctx);
    english_ = english;
    owner_ = owner;
    loaded_ = true;
    failed_ = false;
    emit changed();
}

void MemberDetailController::showPlans(PlansById plans)
{
    plans_ = std::move(plans);
    emit changed();
}

QString MemberDetailController::body() const
{
    // The order matters: a failure outranks a detail loaded earlier, and "missing" can be told
    // from "loading" only by loaded_.
    if (failed_) return QStringLiteral("failure");
    if (!loaded_) return QStringLiteral("loading");
    return detail_ ? QStringLiteral("detail") : QStringLiteral("missing");
}

// Nothing is cached: the map is built again on each read, so a change of language, digits or plans
// needs no more than the changed signal.
QVariantMap MemberDetailController::view() const
{
    if (!detail_ || !ctx_) return {};
    return memberDetailView(*detail_, *ctx_, english_, owner_, plans_).toMap();
}

void MemberDetailController::confirmDelete()
{
    if (!deleteMember || !detail_) return;
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    [](QPointer<MemberDetailController> self, std::function<QCoro::Task<void>(QString)> run,
       QString id) -> QCoro::Task<> {
        std::exception_ptr error;
        try {
            co_await run(id);
        } catch (...) {
            error = std::current_exception();
        }
        // The page may have been closed during the delete. The delete itself has finished by then;
        // just the message and the close signal are dropped.
        if (!self) co_return;
        if (error) {
            // Nothing was written; the page stays and says so.
            if (self->showMessage) {
                self->showMessage(server::localWriteErrorMessage(
                    self->english_ ? QStringLiteral("en") : QStringLiteral("ar"), error));
            }
            co_return;
        }
        // The page closes after a successful delete alone; the failure path above returns before
        // this.
        if (self->showMessage) self->showMessage(deleted.pick(self->english_));
        emit self->closeRequested();
    }(this, deleteMember, detail_->member.id);
}

QVariantMap MemberDetailController::texts() const
{
    const bool en = english_;
    // Empty until a detail is there; afterwards the title reads, for a member named Sami, "Delete
    // Sami?".
    const QString name = detail_ ? detail_->member.name : QString();
    return {{"failure", texts::failure.pick(en)},
            {"missing", missing.pick(en)},
            {"edit", edit.pick(en)},
            {"deleteMember", deleteMemberText.pick(en)},
            {"deleteTitle", deleteTitlePrefix.pick(en) + name + deleteTitleSuffix.pick(en)},
            {"deleteBody", deleteBody.pick(en)},
            {"cancel", cancel.pick(en)},
            {"subscription", subscriptionTitle.pick(en)},
            {"recentVisits", recentVisits.pick(en)},
            {"exception", exception.pick(en)},
            {"imported", importedText.pick(en)},
            {"dormant", texts::dormant.pick(en)},
            {"editStart", editStartText.pick(en)}};
}

}  // namespace korvane::membersviews

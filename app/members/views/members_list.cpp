#include "app/members/views/members_list.h"

#include "app/frame/app_localizations.h"
#include "app/frame/frame_providers.h"
#include "app/members/data/members_providers.h"
#include "app/members/views/checkin_rules.h"
#include "app/server/views/session_screens.h"

namespace korvane::membersviews {

namespace {
using frame::AppText;
constexpr AppText titleText{"الأعضاء", "Members"};
constexpr AppText searchHint{"ابحث بالاسم أو الهاتف أو الرقم", "Search by name, phone or number"};
constexpr AppText all{"الكل", "All"};
constexpr AppText active{"ساري", "Active"};
constexpr AppText expiring{"ينتهي قريباً", "Expiring soon"};
constexpr AppText expired{"منتهٍ", "Expired"};
constexpr AppText frozen{"مجمّد", "Frozen"};
constexpr AppText upcoming{"سيبدأ قريباً", "Starting soon"};
constexpr AppText men{"رجال", "Men"};
constexpr AppText women{"نساء", "Women"};
constexpr AppText noGender{"بلا جنس", "No gender"};
constexpr AppText noNumber{"بلا رقم", "No number"};
constexpr AppText dormantText{"خامل", "Dormant"};
constexpr AppText genderGroup{"تصفية حسب الجنس", "Filter by gender"};
constexpr AppText failure{"حدث خطأ غير متوقع. حاول مرة أخرى، وإن تكرّر تواصل مع الدعم.",
                          "Something went wrong. Please try again, and contact support if it keeps happening."};
constexpr AppText noMatchPrefix{"لا نتائج لـ «", "Nothing matches “"};
constexpr AppText noMatchSuffix{"». جرّب جزءاً من الاسم أو آخر أرقام الهاتف.",
                                "”. Try part of the name or the last digits of the phone."};
constexpr AppText emptyTitle{"لا يوجد أعضاء بعد", "No members yet"};
constexpr AppText emptyBody{"أضف أول عضو ليظهر هنا، وستحصل على بطاقة عضوية فيها رمز QR لتسجيل حضوره.",
                            "Add your first member to see them here. They get a membership card with a QR code for check-in."};
constexpr AppText newMember{"عضو جديد", "New member"};
constexpr AppText needsFix{"يحتاج تعديلاً", "Needs a fix"};
constexpr AppText noPhone{"لا رقم هاتف", "No phone number"};
constexpr AppText numberPrefix{"رقم ", "No. "};
}  // namespace

QVariantMap MemberTileView::toMap() const
{
    return {{"memberId", id},   {"name", name},       {"subtitle", subtitle}, {"photoPath", photoPath},
            {"needsFix", needsFix}, {"dormant", dormant}, {"noPhone", noPhone}, {"chip", chip}};
}

MemberTileView memberTileView(const members::MemberListItem& item, const frame::GymContext& ctx, bool english)
{
    const db::MemberRow& m = item.member;
    MemberTileView v;
    v.id = m.id;
    v.name = m.name;
    v.photoPath = m.photoLocalPath.value_or(m.photoCachedPath.value_or(QString()));
    const QString number = (m.isProvisionalNumber ? QStringLiteral("~") : QString()) + m.membershipNumber;
    v.subtitle = numberPrefix.pick(english) + frame::bidiIsolate(ctx.localizeDigits(number));
    if (item.state.daysLeft && item.state.status != members::MembershipStatus::active) {
        auto l10n = frame::lookupAppLocalizations(english ? QStringLiteral("en") : QStringLiteral("ar"));
        v.subtitle += QStringLiteral(" · ") + ctx.localizeDigits(l10n->daysLeft(*item.state.daysLeft));
    }
    v.needsFix = m.needsFix.has_value();
    v.dormant = members::isDormant(m);
    v.noPhone = members::hasNoPhone(m);
    v.chip = statusChipView(item.state, ctx, english).toMap();
    return v;
}

OptionalChips optionalChips(const QList<members::MemberListItem>& items, const members::MembersFilter& filter)
{
    OptionalChips c;
    for (const auto& item : items) {
        c.noGender = c.noGender || !item.member.gender.has_value();
        c.noPhone = c.noPhone || members::hasNoPhone(item.member);
        c.dormant = c.dormant || members::isDormant(item.member);
    }
    c.noGender = c.noGender || filter.gender == members::GenderFilter::none;
    c.noPhone = c.noPhone || filter.noPhoneOnly;
    c.dormant = c.dormant || filter.dormantOnly;
    return c;
}

int MemberTilesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant MemberTilesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    return rows_.at(index.row()).value(QString::fromLatin1(roleNames().value(role)));
}

QHash<int, QByteArray> MemberTilesModel::roleNames() const
{
    return {{Qt::UserRole + 1, "memberId"}, {Qt::UserRole + 2, "name"},     {Qt::UserRole + 3, "subtitle"},
            {Qt::UserRole + 4, "photoPath"}, {Qt::UserRole + 5, "needsFix"}, {Qt::UserRole + 6, "dormant"},
            {Qt::UserRole + 7, "noPhone"},   {Qt::UserRole + 8, "chip"}};
}

void MemberTilesModel::reset(QList<QVariantMap> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

MembersListController::MembersListController(QObject* parent) : QObject(parent) {}

void MembersListController::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    frame::ProviderContainer* c = sessionviews::containerOf(app);
    if (!c) return;
    db::AppDatabase& database = c->read(frame::appDatabaseProvider);
    std::function<QCoro::Task<QList<members::MemberListItem>>()> loader = [c]() {
        return c->read(members::membersRepositoryProvider).repository().loadList();
    };
    QPointer<MembersListController> self(this);
    members::reloadOnChange<QList<members::MemberListItem>>(
        database, {QStringLiteral("members"), QStringLiteral("subscriptions"), QStringLiteral("subscription_freezes")}, loader,
        [self, c](const QList<members::MemberListItem>& items) {
            if (!self) return;
            self->setList(items, c->read(frame::gymContextProvider).value(),
                          c->read(frame::localeProvider).state() == QLatin1String("en"));
        },
        [self, c](std::exception_ptr) {
            if (self) self->setFailed(c->read(frame::localeProvider).state() == QLatin1String("en"));
        },
        this);
    emit changed();
}

void MembersListController::setList(QList<members::MemberListItem> items, frame::GymContext ctx, bool english)
{
    all_ = std::move(items);
    ctx_ = std::move(ctx);
    english_ = english;
    loaded_ = true;
    failed_ = false;
    refilter();
}

void MembersListController::setFailed(bool english)
{
    english_ = english;
    failed_ = true;
    emit changed();
}

void MembersListController::refilter()
{
    chips_ = optionalChips(all_, filter_);
    QList<QVariantMap> rows;
    if (ctx_) {
        for (const auto& item : members::filterMembers(all_, filter_)) rows.append(memberTileView(item, *ctx_, english_).toMap());
    }
    shown_ = int(rows.size());
    rows_.reset(std::move(rows));
    emit changed();
}

QString MembersListController::body() const
{
    if (failed_) return QStringLiteral("failure");
    if (!loaded_) return QStringLiteral("loading");
    if (all_.isEmpty()) return QStringLiteral("empty");
    return shown_ > 0 ? QStringLiteral("list") : QStringLiteral("noMatch");
}

QString MembersListController::noMatchText() const
{
    return noMatchPrefix.pick(english_) + filter_.query + noMatchSuffix.pick(english_);
}

QVariantList MembersListController::statusChips() const
{
    QVariantList out;
    int i = 0;
    for (const AppText* t : {&all, &active, &expiring, &expired, &frozen, &upcoming}) {
        out.append(QVariantMap{{"value", i++}, {"label", t->pick(english_)}});
    }
    return out;
}

QVariantList MembersListController::genderChips() const
{
    QVariantList out{QVariantMap{{"value", 0}, {"label", all.pick(english_)}},
                     QVariantMap{{"value", 1}, {"label", men.pick(english_)}},
                     QVariantMap{{"value", 2}, {"label", women.pick(english_)}}};
    if (chips_.noGender) out.append(QVariantMap{{"value", 3}, {"label", noGender.pick(english_)}});
    return out;
}

void MembersListController::setQuery(const QString& text)
{
    filter_ = filter_.withQuery(text);
    refilter();
}

void MembersListController::setStatus(int value)
{
    if (value < 0 || value > 5) return;
    filter_ = filter_.withStatus(members::MemberFilter(value));
    refilter();
}

void MembersListController::setGender(int value)
{
    if (value < 0 || value > 3) return;
    filter_ = filter_.withGender(members::GenderFilter(value));
    refilter();
}

void MembersListController::toggleNoPhone()
{
    filter_ = filter_.withNoPhoneOnly(!filter_.noPhoneOnly);
    refilter();
}

void MembersListController::toggleDormant()
{
    filter_ = filter_.withDormantOnly(!filter_.dormantOnly);
    refilter();
}

QVariantMap MembersListController::texts() const
{
    const bool en = english_;
    return {{"title", titleText.pick(en)},   {"searchHint", searchHint.pick(en)}, {"noNumber", noNumber.pick(en)},
            {"dormant", dormantText.pick(en)}, {"genderGroup", genderGroup.pick(en)}, {"failure", failure.pick(en)},
            {"emptyTitle", emptyTitle.pick(en)}, {"emptyBody", emptyBody.pick(en)}, {"newMember", newMember.pick(en)},
            {"needsFix", needsFix.pick(en)}, {"noPhone", noPhone.pick(en)}};
}

}  // namespace korvane::membersviews

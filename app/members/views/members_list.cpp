/*
 * Feeds the members screen: it filters the member list, turns matches into display tiles and
 * reports which state the screen is in. A list arrives through watch() or follow(), passes through
 * setList() and refilter(), and reaches the model in show(). Lists up to inlineLimit_ are filtered
 * at once; longer ones go to the thread pool, where a generation counter tells whether a result
 * still matches the current list, filter and language. Rows are positions in the list they were
 * filtered from, so the two travel together in a MemberRows.
 */
#include "app/members/views/members_list.h"

#include "app/frame/app_localizations.h"
#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/members/data/members_providers.h"
#include "app/members/views/checkin_rules.h"
#include "app/members/views/members_texts.h"
#include "app/server/server_texts.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane::membersviews {

namespace {
using frame::AppText;
constexpr const AppText& titleText = frame::texts::tabMembers;
constexpr AppText searchHint{"ابحث بالاسم أو الهاتف أو الرقم", "Search by name, phone or number"};
constexpr AppText all{"الكل", "All"};
constexpr const AppText& active = texts::chipActive;
constexpr const AppText& expiring = texts::chipExpiring;
constexpr const AppText& expired = texts::chipExpired;
constexpr const AppText& frozen = texts::chipFrozen;
constexpr const AppText& upcoming = texts::chipStartingSoon;
constexpr AppText noGender{"بلا جنس", "No gender"};
constexpr AppText noNumber{"بلا رقم", "No number"};
constexpr const AppText& dormantText = texts::dormant;
constexpr AppText genderGroup{"تصفية حسب الجنس", "Filter by gender"};
// The prefix opens the quotation mark and the suffix closes it, with the query between them:
// searching Sam gives: Nothing matches “Sam”. Try part of the name… Change the two together.
constexpr AppText noMatchPrefix{"لا نتائج لـ «", "Nothing matches “"};
constexpr AppText noMatchSuffix{"». جرّب جزءاً من الاسم أو آخر أرقام الهاتف.",
                                "”. Try part of the name or the last digits of the phone."};
constexpr AppText emptyTitle{"لا يوجد أعضاء بعد", "No members yet"};
constexpr AppText emptyBody{
    "أضف أول عضو ليظهر هنا، وستحصل على بطاقة عضوية فيها رمز QR لتسجيل حضوره.",
    "Add your first member to see them here. They get a membership card with a QR code for check-in."};
constexpr const AppText& newMember = texts::newMember;
constexpr AppText needsFix{"يحتاج تعديلاً", "Needs a fix"};
}  // namespace

// The keys are the same eight names that roleNames() gives the model's roles, so a tile reads
// alike as a map or as a row.
QVariantMap MemberTileView::toMap() const
{
    return {{"memberId", id},       {"name", name},       {"subtitle", subtitle}, {"photoPath", photoPath},
            {"needsFix", needsFix}, {"dormant", dormant}, {"noPhone", noPhone},   {"chip", chip}};
}

MemberTileView memberTileView(const members::MemberListItem& item, const frame::GymContext& ctx, bool english)
{
    MemberTileView v;
    v.id = item.id();
    v.name = item.name();
    v.photoPath = item.photoPath();
    // A provisional number is marked with a tilde, so 123 becomes ~123. The mark is added before
    // the bidi isolation, which keeps it inside the same run as the digits in Arabic text.
    const QString number = (item.isProvisionalNumber() ? QStringLiteral("~") : QString()) + item.membershipNumber();
    v.subtitle = texts::numberPrefix.pick(english) + frame::bidiIsolate(ctx.localizeDigits(number));
    // An active member gets no day count here even when daysLeft is set; another status that has a
    // count gets it after the dot.
    if (item.state.daysLeft && item.state.status != members::MembershipStatus::active) {
        auto l10n = frame::lookupAppLocalizations(english ? QStringLiteral("en") : QStringLiteral("ar"));
        v.subtitle += QStringLiteral(" · ") + ctx.localizeDigits(l10n->daysLeft(*item.state.daysLeft));
    }
    v.needsFix = item.needsFix();
    v.dormant = item.isDormant();
    v.noPhone = item.hasNoPhone();
    v.chip = statusChipView(item.state.full(), ctx, english).toMap();
    return v;
}

// Decides which rarely needed filter chips appear: one shows when at least one member in the
// unfiltered list would match it.
OptionalChips optionalChips(const QList<members::MemberListItem>& items, const members::MembersFilter& filter)
{
    OptionalChips c;
    for (const auto& item : items) {
        c.noGender = c.noGender || !item.gender().has_value();
        c.noPhone = c.noPhone || item.hasNoPhone();
        c.dormant = c.dormant || item.isDormant();
    }
    // A chip whose filter is on stays visible even when no member matches any more, for example
    // after the last one is corrected. Without this the user could not switch that filter off.
    c.noGender = c.noGender || filter.gender == members::GenderFilter::none;
    c.noPhone = c.noPhone || filter.noPhoneOnly;
    c.dormant = c.dormant || filter.dormantOnly;
    return c;
}

MembersListShown membersListShown(const QList<members::MemberListItem>& all, const members::MembersFilter& filter,
                                  const frame::GymContext& ctx, bool english)
{
    MembersListShown shown;
    shown.chips = optionalChips(all, filter);
    shown.query = filter.query;
    // Prepared once before the loop, so the query is not processed again for each member.
    const members::PreparedQuery q = members::PreparedQuery::of(filter.query);
    for (qsizetype i = 0; i < all.size(); ++i) {
        // Stores the position, not the member: if members 0 and 3 of four pass, shown is {0, 3}
        // and row 1 reads all.at(3).
        if (members::memberPasses(all.at(i), filter, q)) shown.rows.shown.append(i);
    }
    shown.rows.all = all;
    shown.rows.ctx = ctx;
    shown.rows.english = english;
    return shown;
}

int MemberTilesModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, which is itself a row, has no children.
    return parent.isValid() ? 0 : int(rows_.shown.size());
}

// Remembers the last tile built, since a delegate reads several roles of one row in succession and
// each data() call would otherwise build the tile again. The row must lie within shown and ctx
// must be set; data() checks the row before calling.
MemberTileView MemberTilesModel::tile(int row) const
{
    if (row != cachedRow_) {
        cached_ = memberTileView(rows_.all.at(rows_.shown.at(row)), *rows_.ctx, rows_.english);
        cachedRow_ = row;
    }
    return cached_;
}

QVariant MemberTilesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.shown.size()) return {};
    const MemberTileView v = tile(index.row());
    switch (role) {
    case MemberIdRole:
        return v.id;
    case NameRole:
        return v.name;
    case SubtitleRole:
        return v.subtitle;
    case PhotoPathRole:
        return v.photoPath;
    case NeedsFixRole:
        return v.needsFix;
    case DormantRole:
        return v.dormant;
    case NoPhoneRole:
        return v.noPhone;
    case ChipRole:
        return v.chip;
    default:
        return {};
    }
}

QHash<int, QByteArray> MemberTilesModel::roleNames() const
{
    return {{MemberIdRole, "memberId"},   {NameRole, "name"},         {SubtitleRole, "subtitle"},
            {PhotoPathRole, "photoPath"}, {NeedsFixRole, "needsFix"}, {DormantRole, "dormant"},
            {NoPhoneRole, "noPhone"},     {ChipRole, "chip"}};
}

// Swaps in new rows and hands back the old ones, so the caller decides on which thread a long list
// is destroyed.
MemberRows MemberTilesModel::replace(MemberRows rows)
{
    // Rows that stay (the same members before and after, at both ends) are kept and
    // refreshed; only the part between them is removed and inserted. A reset would pull
    // the rows from under delegates the view is still making.
    const auto idOf = [](const MemberRows& r, qsizetype row) { return r.all.at(r.shown.at(row)).id(); };
    const qsizetype oldCount = rows_.shown.size();
    const qsizetype newCount = rows.shown.size();
    qsizetype head = 0;
    while (head < oldCount && head < newCount && idOf(rows_, head) == idOf(rows, head)) ++head;
    qsizetype tail = 0;
    // The tail is limited to what the head left over, so no row is counted at both ends when one
    // list is a shortened form of the other.
    while (tail < oldCount - head && tail < newCount - head
           && idOf(rows_, oldCount - 1 - tail) == idOf(rows, newCount - 1 - tail)) {
        ++tail;
    }

    // The cached tile is keyed by row number alone, so it must go each time rows_ changes, and
    // before the end calls below let the view read rows again.
    const auto drop = [this] {
        cachedRow_ = -1;
        cached_ = {};
    };
    // The kept rows alone, already read from the new list.
    MemberRows kept = rows;
    kept.shown = rows.shown.mid(0, head) + rows.shown.mid(newCount - tail);
    MemberRows old;
    const bool removes = oldCount - head - tail > 0;
    // Going from A B C D to A X C D gives head 1 and tail 2, so row 1 is removed here and row 1 is
    // inserted further down.
    if (removes) beginRemoveRows({}, int(head), int(oldCount - tail - 1));
    // Between the removal and the insertion the model really holds head plus tail rows, so
    // rowCount() agrees with what the view has been told at each step.
    old = std::exchange(rows_, std::move(kept));
    drop();
    if (removes) endRemoveRows();
    const bool inserts = newCount - head - tail > 0;
    if (inserts) beginInsertRows({}, int(head), int(newCount - tail - 1));
    rows_ = std::move(rows);
    drop();
    if (inserts) endInsertRows();
    // The kept rows' texts and states may have changed with the list or the language.
    if (head > 0) emit dataChanged(index(0), index(int(head - 1)));
    // The tail is addressed by its new row numbers, because the insertion has already moved it.
    if (tail > 0) emit dataChanged(index(int(newCount - tail)), index(int(newCount - 1)));
    return old;
}

MembersListController::MembersListController(QObject* parent) : QObject(parent) {}

MembersListController::~MembersListController()
{
    // Freeing a long list takes time, so it is handed to the pool instead of holding up the thread
    // that closes the screen. The model's rows are taken out by replacing them with none.
    if (all_.size() > inlineLimit_) members::releaseOnPool(std::move(all_));
    MemberRows rows = rows_.replace({});
    if (rows.all.size() > inlineLimit_) members::releaseOnPool(std::move(rows));
}

void MembersListController::setApp(QObject* app)
{
    // Setting the same app again must not connect the signals a second time, or each change would
    // filter twice.
    if (app_ == app) return;
    app_ = app;
    frame::ProviderContainer* c = frame::AppScope::containerFor(app);
    if (!c) return;
    for (frame::Notifier* n : std::initializer_list<frame::Notifier*>{&c->read(frame::localeProvider),
                                                                      &c->read(frame::gymContextProvider)}) {
        connect(n, &frame::Notifier::changed, this, &MembersListController::refreshTexts);
    }
    watch(
        c->read(members::membersListProvider), [c] { return c->read(frame::gymContextProvider).value(); },
        [c] { return c->read(frame::localeProvider).state() == QLatin1String("en"); });
}

void MembersListController::watch(members::MembersListState& list, std::function<frame::GymContext()> ctx,
                                  std::function<bool()> english)
{
    // The callbacks are moved into members first, so from here on the language is read through
    // language_ and not through the emptied parameter.
    language_ = std::move(english);
    context_ = std::move(ctx);
    english_ = language_();
    QPointer<members::MembersListState> source(&list);
    const auto take = [this, source] {
        if (!source) return;
        switch (source->phase()) {
        case members::MembersListState::Phase::Data:
            // The method is written this->english() because the parameter of the same name hides
            // it.
            setList(source->value(), context_(), this->english());
            break;
        case members::MembersListState::Phase::Error:
            setFailed(this->english());
            break;
        // Loading changes nothing, so rows already on screen stay there during a reload.
        case members::MembersListState::Phase::Loading:
            break;
        }
    };
    connect(&list, &frame::Notifier::changed, this, take);
    // The list may already hold data or an error, and no change signal would come for that, so its
    // present state is taken at once.
    take();
    emit changed();
}

// The alternative to watch(): reloads straight from the database when one of the three named
// tables changes. Context and language are asked for again on each delivery, so a result is shown
// with the current ones.
void MembersListController::follow(db::AppDatabase& database, Loader loader, std::function<frame::GymContext()> ctx,
                                   std::function<bool()> english, std::function<bool()> syncing)
{
    language_ = english;
    context_ = ctx;
    english_ = english();
    emit changed();
    QPointer<MembersListController> self(this);
    members::reloadOnChange<QList<members::MemberListItem>>(
        database, {QStringLiteral("members"), QStringLiteral("subscriptions"), QStringLiteral("subscription_freezes")},
        members::pacedLoader(std::move(loader), std::move(syncing)),
        [self, ctx, english](const QList<members::MemberListItem>& items) {
            if (self) self->setList(items, ctx(), english());
        },
        [self, english](std::exception_ptr) {
            if (self) self->setFailed(english());
        },
        this);
}

void MembersListController::setList(QList<members::MemberListItem> items, frame::GymContext ctx, bool english)
{
    // After the swap, items holds the previous list, so the size test and the release below
    // concern the old one.
    std::swap(all_, items);
    if (items.size() > inlineLimit_) members::releaseOnPool(std::move(items));
    ctx_ = std::move(ctx);
    english_ = english;
    failed_ = false;
    refilter();
}

void MembersListController::setFailed(bool english)
{
    // The last list and its rows are kept; body() merely reports the failure first, until
    // setList() clears the flag.
    english_ = english;
    failed_ = true;
    emit changed();
}

void MembersListController::refreshTexts()
{
    english_ = english();
    // ctx_ stays empty until the first list arrives, and refilter() takes that as having nothing
    // to filter yet, so it must not be filled here.
    if (ctx_ && context_) ctx_ = context_();
    refilter();  // the rows carry texts of their own
}

void MembersListController::refilter()
{
    // Raised on each call, including those filtered at once, so a pool job started earlier can no
    // longer overwrite newer rows.
    ++generation_;
    if (!ctx_) {
        emit changed();  // the filter chips follow at once; rows come with the first list
        return;
    }
    if (all_.size() <= inlineLimit_) {
        show(membersListShown(all_, filter_, *ctx_, english_));
        return;
    }
    emit changed();
    // One job runs at a time, so fast typing does not queue a filtering per letter.
    if (!running_) startFiltering();
    // else: the filtering on the pool is stale now; when it ends it is dropped and this one starts
}

void MembersListController::startFiltering()
{
    running_ = true;
    const quint64 generation = generation_;
    // The job works on its own copies, so it never touches the controller's fields from the pool
    // thread. The list copy is cheap, as QList shares its data until one side is modified.
    auto job = [all = all_, filter = filter_, ctx = *ctx_, english = english_]() {
        // result() returns a copy; through a shared pointer that copies the pointer, and the rows
        // can then be moved out.
        return std::make_shared<MembersListShown>(membersListShown(all, filter, ctx, english));
    };
    // The watcher is a child: when the screen goes first, the result is simply never read.
    auto* watcher = new QFutureWatcher<std::shared_ptr<MembersListShown>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        std::shared_ptr<MembersListShown> shown = watcher->result();
        watcher->deleteLater();
        running_ = false;
        // If the job began at generation 5 and two more letters made it 7, its result is dropped
        // and one new job runs for 7; 6 is never filtered.
        if (generation != generation_) {
            ++resultsDropped_;
            members::releaseOnPool(std::move(*shown));
            // The list may have shrunk to the inline limit meanwhile; refilter() has then already
            // shown it and no new job is needed.
            if (ctx_ && all_.size() > inlineLimit_) startFiltering();
            return;
        }
        show(std::move(*shown));
    });
    // Set after the connection is made, so a job that finishes quickly cannot signal before anyone
    // listens.
    watcher->setFuture(QtConcurrent::run(std::move(job)));
}

void MembersListController::show(MembersListShown shown)
{
    chips_ = shown.chips;
    shown_ = int(shown.rows.shown.size());
    // The query these rows were filtered with, which can lag behind filter_ while a job runs.
    // noMatchText() quotes it so the message fits the rows shown.
    shownQuery_ = std::move(shown.query);
    // Set here and not in setList(), so a long first list keeps body() at loading until its
    // filtering is done.
    loaded_ = true;
    MemberRows old = rows_.replace(std::move(shown.rows));
    if (old.all.size() > inlineLimit_) members::releaseOnPool(std::move(old));
    ++resultsShown_;
    emit changed();
}

// The order of the tests matters: a failure hides rows loaded earlier, and loading is tested
// before the counts, which would otherwise report an empty gym before the first list.
QString MembersListController::body() const
{
    if (failed_) return QStringLiteral("failure");
    if (!loaded_) return QStringLiteral("loading");
    if (rows_.total() == 0) return QStringLiteral("empty");
    return shown_ > 0 ? QStringLiteral("list") : QStringLiteral("noMatch");
}

QString MembersListController::noMatchText() const
{
    const bool en = english();
    return noMatchPrefix.pick(en) + shownQuery_ + noMatchSuffix.pick(en);
}

// A chip's value is its position, and setStatus() casts it straight to MemberFilter: expiring is
// third, so it sends 2. Reordering or adding a chip means matching that enum and the range check
// there.
QVariantList MembersListController::statusChips() const
{
    QVariantList out;
    int i = 0;
    const bool en = english();
    for (const AppText* t : {&all, &active, &expiring, &expired, &frozen, &upcoming}) {
        out.append(QVariantMap{{"value", i++}, {"label", t->pick(en)}});
    }
    return out;
}

QVariantList MembersListController::genderChips() const
{
    const bool en = english();
    QVariantList out{QVariantMap{{"value", 0}, {"label", all.pick(en)}},
                     QVariantMap{{"value", 1}, {"label", texts::men.pick(en)}},
                     QVariantMap{{"value", 2}, {"label", texts::women.pick(en)}}};
    // Value 3 is the highest setGender() accepts; the chip appears as optionalChips() decided for
    // the rows last shown.
    if (chips_.noGender) out.append(QVariantMap{{"value", 3}, {"label", noGender.pick(en)}});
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
    // The qualifier in texts::failure still finds the namespace although this method is also
    // called texts, because a name before :: is looked up without regard to functions.
    const bool en = english();
    return {{"title", titleText.pick(en)},         {"searchHint", searchHint.pick(en)},
            {"noNumber", noNumber.pick(en)},       {"dormant", dormantText.pick(en)},
            {"genderGroup", genderGroup.pick(en)}, {"failure", texts::failure.pick(en)},
            {"emptyTitle", emptyTitle.pick(en)},   {"emptyBody", emptyBody.pick(en)},
            {"newMember", newMember.pick(en)},     {"needsFix", needsFix.pick(en)},
            {"noPhone", texts::noPhone.pick(en)}};
}

}  // namespace korvane::membersviews

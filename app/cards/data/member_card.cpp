/*
 * Reads one member's card from the local database and keeps it current, and holds the signed-in
 * gym's logo beside it. A card is built from the member row, the first gyms row and the template
 * that the gym's settings name; MemberCardWatch repeats that load when one of the tables behind it
 * changes. GymLogoImage follows the session instead and numbers its loads, so that a slow one
 * cannot replace a newer result. memberCardShareRequest joins both sides, taking the logo as it
 * stands at that moment.
 */
#include "app/cards/data/member_card.h"

#include "app/cards/core/card_providers.h"
#include "app/cards/data/card_logo_cache.h"
#include "app/frame/frame_providers.h"
#include "app/members/data/members_repository.h"
#include "app/server/session/session_providers.h"

#include <QJsonDocument>
#include <QPointer>

namespace korvane::cards {

namespace {

// Null and every non-text value give none, so a caller chooses its own fallback.
std::optional<QString> textIn(const db::ResultRow& row, QStringView column)
{
    // Kept in a local because get_if returns a pointer into the value, which must still exist when
    // the text is copied out.
    const db::SqlValue v = row.value(column);
    if (const auto* text = std::get_if<QString>(&v)) return *text;
    return std::nullopt;
}

session::SessionController* cardSessionOf(frame::ProviderContainer& c)
{
    try {
        return &session::sessionController(c);
    } catch (const frame::ProviderError&) {
        return nullptr;  // no session code in this container
    }
}

}  // namespace

server::CardSettings cardSettingsOfText(const std::optional<QString>& settings)
{
    if (!settings) return server::CardSettings{};
    const QJsonDocument doc = QJsonDocument::fromJson(settings->toUtf8());
    if (!doc.isObject()) return server::CardSettings{};
    // The whole settings object is parsed although only its card part is returned, so an exception
    // over an unrelated field also ends in the default card settings. A bad settings text
    // therefore does not stop the card from loading.
    try {
        return server::GymSettings::fromJson(doc.object()).card;
    } catch (...) {
        return server::CardSettings{};
    }
}

// The id is taken by value because the coroutine is suspended during its queries and needs its own
// copy.
QCoro::Task<std::optional<MemberCardData>> loadMemberCard(db::AppDatabase& database, QString memberId)
{
    QList<db::SqlValue> args;
    args.append(db::SqlValue(memberId));
    const QList<db::ResultRow> members = co_await database.customSelect(
        QStringLiteral("SELECT * FROM members WHERE id = ? AND deleted_at IS NULL"), args);
    if (members.isEmpty()) co_return std::nullopt;
    const QList<db::ResultRow> gyms = co_await database.customSelect(
        QStringLiteral("SELECT name, phone, locale, settings FROM gyms ORDER BY id LIMIT 1"));

    MemberCardData card;
    card.member = db::MemberRow::readRow(members.first());
    card.bindings.memberId = card.member.id;
    card.bindings.memberName = card.member.name;
    card.bindings.membershipNumber = card.member.membershipNumber;
    // Without a gyms row the card is still returned, with the default settings and language and an
    // empty gym name.
    if (!gyms.isEmpty()) {
        const db::ResultRow& gym = gyms.first();
        card.bindings.gymName = textIn(gym, u"name").value_or(QString());
        card.bindings.gymPhone = textIn(gym, u"phone");
        card.bindings.settings = cardSettingsOfText(textIn(gym, u"settings"));
        const QString locale = textIn(gym, u"locale").value_or(QString());
        // A null or empty locale leaves the default language of CardBindings in place.
        if (!locale.isEmpty()) card.bindings.language = locale;
    }
    // Must come after the settings are read, since they supply the template id.
    card.cardTemplate = co_await resolveTemplate(database, card.bindings.settings.templateId);
    co_return card;
}

MemberCardWatch::MemberCardWatch(db::AppDatabase& database, QString memberId)
{
    // The loader runs again long after this constructor has returned, so it captures a pointer to
    // the database and its own copy of the id.
    db::AppDatabase* db = &database;
    std::function<QCoro::Task<std::optional<MemberCardData>>()> load = [db, memberId]() {
        return loadMemberCard(*db, memberId);
    };
    // These are the tables loadMemberCard depends on. If it comes to read another one, add it
    // here, or the card stays stale after a write to that table.
    members::reloadOnChange<std::optional<MemberCardData>>(
        database, {QStringLiteral("members"), QStringLiteral("gyms"), QStringLiteral("card_templates")}, load,
        [this](const std::optional<MemberCardData>& card) { setData(card); },
        [this](std::exception_ptr error) { setError(std::move(error)); }, this);
}

const frame::ProviderFamily<MemberCardWatch, QString> memberCardProvider{
    QStringLiteral("memberCardProvider"), [](frame::ProviderContainer& c, const QString& memberId) {
        return std::make_unique<MemberCardWatch>(c.read(frame::appDatabaseProvider), memberId);
    }};

GymLogoImage::GymLogoImage(frame::ProviderContainer& c) : c_(c)
{
    if (auto* s = cardSessionOf(c_)) {
        connect(s, &frame::Notifier::changed, this, [this] { follow(); });
    }
    follow();
}

std::optional<QString> GymLogoImage::currentUrl() const
{
    auto* s = cardSessionOf(c_);
    if (!s || !s->session()) return std::nullopt;
    const std::optional<QString>& url = s->session()->gym.logoUrl;
    if (!url || url->isEmpty()) return std::nullopt;
    return url;
}

void GymLogoImage::follow()
{
    const std::optional<QString> url = currentUrl();
    // Session changes that leave the address alone stop here. The generation test lets the
    // constructor's first call through even when there is no address, as both sides are then
    // empty.
    if (url == url_ && generation_ > 0) return;
    reload();
}

void GymLogoImage::reload()
{
    url_ = currentUrl();
    // Raised before the check for an address, so signing out also cancels a load in progress.
    // Example: load 1 is running when a reload makes the number 2; when load 1 ends, 1 != 2 and
    // its image is dropped.
    const int generation = ++generation_;
    if (!url_) {
        if (image_) {
            image_.reset();
            emit changed();
        }
        return;
    }
    QPointer<GymLogoImage> self(this);
    CardLogoCache& cache = c_.read(cardLogoCacheProvider);
    // The lambda captures nothing and takes all it needs as parameters: those are copied into the
    // coroutine, while captures would vanish with the temporary lambda at its first suspension.
    [](QPointer<GymLogoImage> self, CardLogoCache& cache, QString url, int generation) -> QCoro::Task<> {
        std::optional<QImage> image;
        try {
            image = co_await cache.load(url);
        } catch (...) {
        }
        // A later address (or reload) has started meanwhile: its load decides.
        if (!self || self->generation_ != generation) co_return;
        // After a failed load the image is empty here, so the failure clears the logo instead of
        // keeping the previous one.
        self->image_ = std::move(image);
        emit self->changed();
    }(self, cache, *url_, generation);
}

const frame::Provider<GymLogoImage> gymLogoImageProvider{
    QStringLiteral("gymLogoImageProvider"),
    [](frame::ProviderContainer& c) { return std::make_unique<GymLogoImage>(c); }};

CardShareRequest memberCardShareRequest(frame::ProviderContainer& c, const MemberCardData& card, CardFormat format,
                                        bool imageOnly)
{
    CardShareRequest r;
    r.cardTemplate = card.cardTemplate;
    r.bindings = card.bindings;
    r.format = format;
    r.imageOnly = imageOnly;
    // This is the language of the desk; the language of the card itself is in the bindings and
    // comes from the gym's locale, so the two can differ.
    r.english = c.read(frame::localeProvider).state() == QLatin1String("en");
    r.logo = c.read(gymLogoImageProvider).image();
    r.images = c.read(cardImagesProvider, card.cardTemplate).images;
    return r;
}

}  // namespace korvane::cards

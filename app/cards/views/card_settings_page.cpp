/*
 * Feeds the card settings page: it gathers the template rows, the gym's identity, the logo and the
 * desk's language, and turns them into values QML can bind to. setApp connects the sources once;
 * each stores its part and emits changed, upon which the bound properties are computed anew.
 * Settings themselves live in CardSettingsState, whose shown() values drive the preview, the tiles
 * and the colour choices, and to which the actions are passed on. The preview and the tiles share
 * the same sample member, so they differ only in template and images.
 */
#include "app/cards/views/card_settings_page.h"

#include "app/cards/core/card_painter.h"
#include "app/cards/core/card_providers.h"
#include "app/cards/data/card_service.h"
#include "app/cards/data/member_card.h"
#include "app/cards/views/card_image_picker.h"
#include "app/cards/views/card_settings_texts.h"
#include "app/database/app_database.h"
#include "app/frame/frame_providers.h"
#include "app/frame/gym_context.h"
#include "app/frame/views/app_scope.h"
#include "app/server/session/session_providers.h"

#include <QBuffer>

namespace korvane::cards {

namespace {

session::SessionController* cardSettingsSession(frame::ProviderContainer& c)
{
    try {
        return &session::sessionController(c);
    } catch (const frame::ProviderError&) {
        return nullptr;  // no session code in this container
    }
}

// Null and non-text values become an empty string, so a template row with a missing column still
// gets listed.
QString textOf(const db::SqlValue& v)
{
    const auto* text = std::get_if<QString>(&v);
    return text ? *text : QString();
}

QList<CardTemplateChoice> templateChoicesOf(const QList<db::ResultRow>& rows)
{
    QList<CardTemplateChoice> out;
    for (const db::ResultRow& r : rows) {
        // Held in a local because the flag pointer below points into it.
        const db::SqlValue isDefault = r.value(u"is_default");
        const auto* flag = std::get_if<qint64>(&isDefault);
        out.append({.id = textOf(r.value(u"id")),
                    .name = textOf(r.value(u"name")),
                    .definition = textOf(r.value(u"definition")),
                    .isDefault = flag && *flag != 0});
    }
    return out;
}

// The logo as the page's small circle shows it, as an image address QML can load.
QString logoDataUrl(const std::optional<QImage>& logo)
{
    if (!logo || logo->isNull()) return {};
    QImage small = *logo;
    // Only larger images are scaled, with their proportions kept: 400 × 200 becomes 96 × 48, while
    // 64 × 64 stays as it is. This keeps the encoded address short.
    if (small.width() > 96 || small.height() > 96)
        small = small.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

}  // namespace

const QStringList& brandColourPresets()
{
    // The first entry is also what swatchColour falls back to, so a new order changes that colour
    // too.
    static const QStringList presets{QStringLiteral("#E61E32"), QStringLiteral("#1E64E6"), QStringLiteral("#1E9E5A"),
                                     QStringLiteral("#F07A1E"), QStringLiteral("#7B3FE4"), QStringLiteral("#159C9C"),
                                     QStringLiteral("#E6327A"), QStringLiteral("#D4A017"), QStringLiteral("#1F3A93"),
                                     QStringLiteral("#3A3A3A")};
    return presets;
}

std::optional<CardTemplateChoice> selectedTemplateRow(const QList<CardTemplateChoice>& rows, const QString& templateId)
{
    // Two passes are needed: the rows arrive with the default first, and a single pass testing
    // both conditions would return it before reaching the row with the chosen id.
    for (const CardTemplateChoice& r : rows)
        if (r.id == templateId) return r;
    for (const CardTemplateChoice& r : rows)
        if (r.isDefault) return r;
    return std::nullopt;
}

CardTemplate previewTemplateOf(const QList<CardTemplateChoice>& rows, const QString& templateId)
{
    if (const auto row = selectedTemplateRow(rows, templateId))
        return CardTemplate::fromDefinition(row->definition, row->id);
    // Reached only when there is neither a matching nor a default row.
    return CardTemplate::fromDefinition(std::nullopt, templateId);
}

CardBindings sampleCardBindings(const CardSettingsGym& gym, const server::CardSettings& shown, bool english)
{
    CardBindings b;
    b.memberId = QString::fromLatin1(kSampleMemberId);
    b.memberName = settingstexts::sampleName.pick(english);
    b.membershipNumber = QString::fromLatin1(kSampleMembershipNumber);
    b.gymName = gym.name;
    b.gymPhone = gym.phone;
    b.settings = shown;
    // The gym's locale wins over the desk's language. With locale "ar" on an English desk, the
    // card's language is Arabic while the sample name above is the English one.
    b.language = !gym.locale.isEmpty() ? gym.locale : (english ? QStringLiteral("en") : QStringLiteral("ar"));
    return b;
}

CardSettingsPage::CardSettingsPage(QObject* parent) : QObject(parent), state_(new CardSettingsState(this))
{
    // Nearly all properties notify through the page's own changed signal, so a change in the state
    // has to be passed on for QML to read them again.
    connect(state_, &CardSettingsState::changed, this, [this] { emit changed(); });
}

bool CardSettingsPage::english() const
{
    return container_ && container_->read(frame::localeProvider).state() == QLatin1String("en");
}

void CardSettingsPage::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    frame::ProviderContainer* c = frame::AppScope::containerFor(app);
    // The container is taken once and kept. A later app object, or one without a container, only
    // updates the app property; connecting again would double every subscription below.
    if (!c || container_) {
        emit appChanged();
        return;
    }
    container_ = c;
    state_->setContainer(*c);
    CardSettingsPorts ports = cardSettingsPortsOf(*c);
    // The logo every card draws is fetched again; the page follows it below.
    ports.logoChanged = [c] { c->read(gymLogoImageProvider).reload(); };
    state_->setPorts(std::move(ports));

    db::AppDatabase& database = c->read(frame::appDatabaseProvider);
    std::function<QList<CardTemplateChoice>(const QList<db::ResultRow>&)> read = templateChoicesOf;
    // The default first, then by name.
    database
        .watchCustom(QStringLiteral("SELECT id, name, definition, is_default FROM card_templates "
                                    "ORDER BY is_default DESC, name, id"),
                     {}, {QStringLiteral("card_templates")})
        .map(read)
        .listen(this, [this](const QList<CardTemplateChoice>& rows) {
            // A write to card_templates that leaves the listed columns as they were stops here,
            // which spares QML from rebuilding the tiles.
            if (rows == rows_) return;
            rows_ = rows;
            emit changed();
        });
    // The texts are picked at the moment they are read, so a language change needs only this
    // signal and no stored state.
    connect(&c->read(frame::localeProvider), &frame::Notifier::changed, this, [this] { emit changed(); });
    connect(&c->read(frame::sessionProvider), &frame::Notifier::changed, this, [this] { readGym(); });
    GymLogoImage& logo = c->read(gymLogoImageProvider);
    connect(&logo, &frame::Notifier::changed, this, [this, &logo] { setLogo(logo.image()); });
    // The connections above report later changes only, so the present gym and logo are read once
    // by hand.
    readGym();
    setLogo(logo.image());
    emit appChanged();
    emit changed();
}

void CardSettingsPage::readGym()
{
    if (!container_) return;
    // Without a session this stays empty and replaces the former gym, so signing out clears the
    // name, phone and logo address.
    CardSettingsGym gym;
    if (auto* s = cardSettingsSession(*container_); s && s->session()) {
        const server::Gym& g = s->session()->gym;
        gym = {.name = g.name, .phone = g.phone, .locale = g.locale, .logoUrl = g.logoUrl};
    }
    // Session notifications that do not touch these four values end here without a redraw.
    if (gym == gym_) return;
    gym_ = std::move(gym);
    emit changed();
}

void CardSettingsPage::setLogo(std::optional<QImage> logo)
{
    logo_ = std::move(logo);
    // Encoded once for each new logo, as QML may read logoSource on every changed signal and PNG
    // encoding is costly.
    logoSource_ = logoDataUrl(logo_);
    emit changed();
}

CardTemplate CardSettingsPage::previewTemplate() const
{
    // Uses the settings as shown, pending ones included, so a newly chosen template appears in the
    // preview before it is stored.
    return previewTemplateOf(rows_, state_->shown().templateId);
}

CardBindings CardSettingsPage::sampleBindings() const
{
    return sampleCardBindings(gym_, state_->shown(), english());
}

QVariant CardSettingsPage::previewFace() const
{
    const CardTemplate t = previewTemplate();
    // The preview carries the logo and the template's images; the tiles in templates() leave both
    // empty.
    CardFace face{.cardTemplate = t, .bindings = sampleBindings(), .logo = logo_, .images = {}};
    if (container_) face.images = container_->read(cardImagesProvider, t).images;
    return QVariant::fromValue(face);
}

QVariantMap CardSettingsPage::texts() const
{
    namespace st = settingstexts;
    const bool en = english();
    // QML looks the texts up by these keys, so a key can only be renamed together with its use
    // there.
    return {{QStringLiteral("title"), st::title.pick(en)},
            {QStringLiteral("preview"), st::preview.pick(en)},
            {QStringLiteral("templates"), st::templates.pick(en)},
            {QStringLiteral("identity"), st::identity.pick(en)},
            {QStringLiteral("useIdentity"), st::useIdentity.pick(en)},
            {QStringLiteral("useIdentityNote"), st::useIdentityNote.pick(en)},
            {QStringLiteral("gymColour"), st::gymColour.pick(en)},
            {QStringLiteral("colourCode"), st::colourCode.pick(en)},
            // Isolated: "#" would move to the code's end in a right-to-left field.
            {QStringLiteral("colourHint"), frame::bidiIsolate(st::colourHint.pick(en))},
            {QStringLiteral("gymLogo"), st::gymLogo.pick(en)},
            {QStringLiteral("uploadImage"), st::uploadImage.pick(en)},
            {QStringLiteral("showLogo"), st::showLogo.pick(en)},
            {QStringLiteral("showPhone"), st::showPhone.pick(en)},
            {QStringLiteral("autoSend"), st::autoSend.pick(en)},
            {QStringLiteral("autoSendNote"), st::autoSendNote.pick(en)},
            {QStringLiteral("resend"), st::resend.pick(en)}};
}

QVariantList CardSettingsPage::templates() const
{
    const CardBindings bindings = sampleBindings();
    QVariantList out;
    if (rows_.isEmpty()) {
        // No stored templates: the built-in ticket, chosen, with nothing to choose.
        const CardTemplate& t = ticketCardTemplate();
        out.append(QVariantMap{
            {QStringLiteral("id"), t.id()},
            {QStringLiteral("name"), t.definition().value(QStringLiteral("name")).toString()},
            {QStringLiteral("selected"), true},
            {QStringLiteral("choosable"), false},
            {QStringLiteral("face"),
             QVariant::fromValue(CardFace{.cardTemplate = t, .bindings = bindings, .logo = {}, .images = {}})}});
        return out;
    }
    // Found by the same rule as the preview, so the marked tile is the one being previewed. If the
    // stored id matches no row, the default is marked; without a default, none is.
    const std::optional<CardTemplateChoice> selected = selectedTemplateRow(rows_, state_->shown().templateId);
    for (const CardTemplateChoice& r : rows_) {
        out.append(
            QVariantMap{{QStringLiteral("id"), r.id},
                        {QStringLiteral("name"), r.name},
                        {QStringLiteral("selected"), selected && selected->id == r.id},
                        {QStringLiteral("choosable"), true},
                        {QStringLiteral("face"),
                         QVariant::fromValue(CardFace{.cardTemplate = CardTemplate::fromDefinition(r.definition, r.id),
                                                      .bindings = bindings,
                                                      .logo = {},
                                                      .images = {}})}});
    }
    return out;
}

QVariantList CardSettingsPage::presets() const
{
    // Parsed once and compared as a colour, so the spelling of the stored code does not matter.
    // Without a readable colour no preset is marked.
    const std::optional<QColor> current = parseBrandColor(state_->shown().brandColor);
    const QString label = settingstexts::pickColour.pick(english());
    QVariantList out;
    for (const QString& code : brandColourPresets()) {
        out.append(QVariantMap{{QStringLiteral("code"), code},
                               {QStringLiteral("selected"), current && *current == QColor(code)},
                               {QStringLiteral("label"), label + code}});
    }
    return out;
}

QString CardSettingsPage::swatchColour() const
{
    const std::optional<QColor> colour = parseBrandColor(state_->shown().brandColor);
    // QColor::name gives lower-case digits; upper case matches the way the presets are written,
    // for example #1E64E6. No colour, or one that cannot be parsed, shows the first preset.
    return colour ? colour->name(QColor::HexRgb).toUpper() : brandColourPresets().first();
}

QString CardSettingsPage::logoSubtitle() const
{
    // Judged by the address and not by the loaded image, so the line does not claim a missing logo
    // while the image is still loading.
    const bool hasLogo = gym_.logoUrl && !gym_.logoUrl->isEmpty();
    const QString text = (hasLogo ? settingstexts::logoTypes : settingstexts::noLogo).pick(english());
    // The Arabic line opens with Latin file types: a right-to-left mark keeps it an Arabic line.
    return english() ? text : QChar(0x200F) + text;
}

QString CardSettingsPage::monogram() const
{
    return cardMonogramText(gym_.name);
}

QString CardSettingsPage::previewLabel() const
{
    const bool en = english();
    // Built from the same sample name and number as sampleBindings, so the label agrees with the
    // card drawn.
    return settingstexts::cardOf.pick(en) + settingstexts::sampleName.pick(en) + settingstexts::numberSep.pick(en)
           + QString::fromLatin1(kSampleMembershipNumber);
}

void CardSettingsPage::selectTemplate(const QString& templateId)
{
    // Without stored rows the one tile has no action.
    for (const CardTemplateChoice& r : rows_) {
        // Only the id of a stored row is passed on; an unknown id is ignored without a message.
        if (r.id == templateId) {
            state_->selectTemplate(templateId);
            return;
        }
    }
}

void CardSettingsPage::leaveColourField(const QString& text)
{
    // Leaving the field blank changes nothing and raises no error. Pressing Enter takes the other
    // path, applyColourCode, which passes even a blank text on.
    if (text.trimmed().isEmpty()) return;
    state_->applyColourCode(text);
}

QCoro::Task<> CardSettingsPage::chooseAndUpload()
{
    // uploading() also covers picking_, so a second click is ignored both while the dialog is open
    // and while the upload runs.
    if (!container_ || uploading()) co_return;
    // The page can be destroyed while the dialog is open; this pointer then turns null and is
    // tested before any member is used again.
    QPointer<CardSettingsPage> self(this);
    CardImagePicker& picker = container_->read(cardImagePickerProvider);
    // Read once, so the dialog title and a later error message are in the same language even if
    // the desk's language changes in between.
    const bool en = english();
    picking_ = true;
    emit changed();
    std::optional<QString> picked;
    std::exception_ptr error;
    try {
        picked = co_await picker.pickImage(en);
    } catch (...) {
        // Kept for later, so that the check for a destroyed page and the reset of picking_ run
        // after a failure just as after a success.
        error = std::current_exception();
    }
    if (!self) co_return;
    // Cleared on every outcome before the upload starts, as the state reports the upload itself.
    // Left set after a cancelled dialog, it would block all further attempts.
    picking_ = false;
    emit changed();
    if (error) {
        container_->read(frame::messengerKeyProvider).enqueue(cardErrorMessage(error, en));
        co_return;
    }
    if (!picked) co_return;
    // Nothing uses the page after this wait; code added below it would have to test self again.
    co_await state_->uploadGymLogo(*picked);
}

}  // namespace korvane::cards

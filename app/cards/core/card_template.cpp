/*
 * Turns card definitions, JSON texts from stored rows or the two built in here, into CardTemplate
 * values and answers questions about them. resolveTemplate picks a row and fromDefinition checks
 * its text; an unusable text gives a built-in template, so callers get a template either way. A
 * template keeps its JSON in shared constant data, which makes copies cheap, and layersFor builds
 * a separate list of layers for each call. Layers refer to member and gym data by binding name,
 * which CardBindings::valueOf looks up and isCardValueTruthy reduces to yes or no.
 */
#include "app/cards/core/card_template.h"

#include "app/cards/core/card_limits.h"
#include "app/database/app_database.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

namespace korvane::cards {

namespace {

// The layer ids double as the keys of square_overrides, so renaming one without the other drops
// its override. The QR code and its panel share a centre in both formats: across the story card
// 290 + 500 / 2 and 240 + 600 / 2 are both 540, and on the square one 330 + 420 / 2 and 300 + 480
// / 2 are 540 too. Move or resize them together.
constexpr char kClassicDefinition[] = R"json({
  "version": 1,
  "sizes": {"story": [1080, 1920], "square": [1080, 1080]},
  "background": {"color": "graphite"},
  "layers": [
    {"id": "logo", "type": "logo", "x": 540, "y": 260, "max_w": 360, "max_h": 200, "align": "center",
     "monogram": {"fill": "graphite", "stroke": "hairline", "stroke_width": 4, "color": "snow-white",
                  "font": "Almarai", "weight": 700, "size": 96}},
    {"id": "gym_name", "type": "text", "bind": "gym.name", "x": 540, "y": 440, "font": "Almarai", "weight": 700,
     "size": 48, "color": "snow-white", "align": "center"},
    {"id": "panel", "type": "panel", "x": 240, "y": 560, "w": 600, "h": 600, "color": "snow-white",
     "radius": "radius-cards"},
    {"id": "qr", "type": "qr", "bind": "member.id", "x": 290, "y": 610, "size": 500, "ecc": "M", "margin": 4,
     "color": "graphite"},
    {"id": "member_name", "type": "text", "bind": "member.name", "x": 540, "y": 1290, "font": "Almarai",
     "weight": 700, "size": 72, "color": "snow-white", "align": "center"},
    {"id": "member_number", "type": "text", "bind": "member.membership_number", "x": 540, "y": 1400,
     "font": "DM Sans", "weight": 500, "size": 56, "color": "snow-white", "align": "center", "prefix": "#"},
    {"id": "gym_phone", "type": "text", "bind": "gym.phone", "x": 540, "y": 1760, "font": "DM Sans", "weight": 400,
     "size": 36, "color": "snow-white", "align": "center", "when": "settings.card.show_phone"}
  ],
  "square_overrides": {
    "logo": {"hidden": true},
    "gym_name": {"y": 70, "size": 40},
    "panel": {"x": 300, "y": 130, "w": 480, "h": 480},
    "qr": {"x": 330, "y": 160, "size": 420},
    "member_name": {"y": 700, "size": 60},
    "member_number": {"y": 800, "size": 48},
    "gym_phone": {"y": 1000, "size": 32}
  }
})json";

// There is only a story size, so formats() lists story alone and canvasSize gives the story canvas
// for square as well. The platform and gym marks sit at the same spots (y 1600 and 1706) and rely
// on brand.platform and brand.gym being opposites in valueOf. The QR code has margin 0; its white
// border comes from the panel, 339 - 275 = 64 on the left and 805 - 741 = 64 on the right.
constexpr char kTicketDefinition[] = R"json({
  "version": 3,
  "brand": {"accent_default": "#E61E32"},
  "id": "plovest-ticket",
  "name": "korvane Ticket",
  "sizes": {"story": [1080, 1920]},
  "background": {"color": "void-canvas",
                 "gradient": {"from": "void-canvas", "to": "brand.deep", "direction": "vertical"},
                 "image": "background.png"},
  "layers": [
    {"id": "ticket", "type": "panel", "static": true, "x": 164, "y": 210, "w": 752, "h": 1160, "radius": 80,
     "corners": "top", "fill": {"gradient": {"from": "#E62A2A2A", "to": "brand.panel", "direction": "vertical"}},
     "stroke": {"color": "#1FFFFFFF", "width": 2}, "scallops": {"edge": "bottom", "count": 9, "radius": 28}},
    {"id": "qr_panel", "type": "panel", "x": 275, "y": 310, "w": 530, "h": 530, "color": "snow-white",
     "radius": 36},
    {"id": "qr", "type": "qr", "bind": "member.id", "x": 339, "y": 374, "size": 402, "ecc": "M", "margin": 0,
     "color": "ink-black"},
    {"id": "member_number", "type": "text", "bind": "member.membership_number", "prefix": "#", "x": 540, "y": 900,
     "font": "DM Sans", "weight": 500, "size": 54, "color": "snow-white", "align": "center"},
    {"id": "divider", "type": "panel", "static": true, "x": 262, "y": 962, "w": 556, "h": 2, "color": "#33FFFFFF"},
    {"id": "member_name", "type": "text", "bind": "member.name", "x": 540, "y": 1060, "font": "Almarai",
     "weight": 700, "size": 74, "color": "snow-white", "align": "center", "max_w": 640},
    {"id": "caption", "type": "text", "static": true,
     "text": {"ar": "رمز QR الشخصي لدخولك إلى النادي", "en": "Your personal QR code for gym entry"},
     "x": 540, "y": 1190, "font": "Almarai", "weight": 400, "size": 34, "color": "bone", "align": "center",
     "max_w": 520, "max_lines": 2},
    {"id": "brand_mark", "type": "image", "static": true, "when": "brand.platform", "src": "logos/korvane-mark.svg",
     "x": 540, "y": 1600, "w": 114, "h": 114},
    {"id": "brand_word", "type": "text", "static": true, "when": "brand.platform", "text": "korvane", "x": 540,
     "y": 1706, "font": "DM Sans", "weight": 500, "size": 54, "color": "snow-white", "align": "center"},
    {"id": "gym_logo", "type": "logo", "when": "brand.gym", "x": 540, "y": 1600, "max_w": 114, "max_h": 114,
     "monogram": {"fill": "graphite", "stroke": "hairline", "stroke_width": 4, "color": "snow-white",
                  "font": "Almarai", "weight": 700, "size": 56}},
    {"id": "gym_name", "type": "text", "bind": "gym.name", "when": "brand.gym", "x": 540, "y": 1706,
     "font": "Almarai", "weight": 700, "size": 54, "color": "snow-white", "align": "center", "max_w": 700},
    {"id": "powered_by", "type": "text", "static": true, "when": "brand.gym", "text": "korvane", "x": 540,
     "y": 1830, "font": "DM Sans", "weight": 500, "size": 30, "color": "bone", "align": "center"}
  ]
})json";

QJsonObject parseBuiltIn(const char* text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    // The assertion disappears in release builds, where a broken text would give an empty object
    // instead of stopping. Run a debug build after editing a built-in definition.
    Q_ASSERT(error.error == QJsonParseError::NoError && doc.isObject());
    return doc.object();
}

// A [width, height] pair of positive numbers.
std::optional<QSizeF> sizePair(const QJsonValue& value)
{
    if (!value.isArray()) {
        return std::nullopt;
    }
    const QJsonArray a = value.toArray();
    // Entries after the second are ignored.
    if (a.size() < 2 || !a.at(0).isDouble() || !a.at(1).isDouble()) {
        return std::nullopt;
    }
    const double w = a.at(0).toDouble();
    const double h = a.at(1).toDouble();
    // Zero or negative sides make the whole pair absent, so canvasSize uses the story pair instead
    // of clamping them up to 1.
    if (!(w > 0) || !(h > 0)) {
        return std::nullopt;
    }
    return QSizeF(w, h);
}

// Accepts exactly "#" and six hex digits: "#E61E32" passes, while "E61E32" and the eight-digit
// "#1FFFFFFF" do not. The result decides in valueOf whether a card carries the gym's brand or the
// platform's.
bool isValidBrandColorText(const std::optional<QString>& text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("#[0-9A-Fa-f]{6}")));
    return text && pattern.match(*text).hasMatch();
}

}  // namespace

QString cardFormatName(CardFormat format)
{
    return format == CardFormat::square ? QStringLiteral("square") : QStringLiteral("story");
}

// Both colours are required, but their texts are not checked here. Other keys, such as the
// "direction" in the ticket's gradients, are not kept.
std::optional<CardGradient> CardGradient::read(const QJsonValue& value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = value.toObject();
    const QJsonValue from = o.value(QLatin1String("from"));
    const QJsonValue to = o.value(QLatin1String("to"));
    if (!from.isString() || !to.isString()) {
        return std::nullopt;
    }
    return CardGradient{from.toString(), to.toString()};
}

// A number written as text, such as "540" in quotes, gives the fallback; nothing is converted.
double CardLayer::number(const QString& key, double fallback) const
{
    const QJsonValue v = object_.value(key);
    return v.isDouble() ? v.toDouble() : fallback;
}

// An empty text counts as present and is returned as it is; the fallback is for absent or non-text
// values.
QString CardLayer::text(const QString& key, const QString& fallback) const
{
    const QJsonValue v = object_.value(key);
    return v.isString() ? v.toString() : fallback;
}

// Unlike text(), this lets the caller tell an absent key from an empty text.
std::optional<QString> CardLayer::optionalText(const QString& key) const
{
    const QJsonValue v = object_.value(key);
    if (!v.isString()) {
        return std::nullopt;
    }
    return v.toString();
}

// Only a JSON true counts; 1 and "true" read as false.
bool CardLayer::isTrue(const QString& key) const
{
    const QJsonValue v = object_.value(key);
    return v.isBool() && v.toBool();
}

std::optional<QJsonObject> CardLayer::objectAt(const QString& key) const
{
    const QJsonValue v = object_.value(key);
    if (!v.isObject()) {
        return std::nullopt;
    }
    return v.toObject();
}

// A plain text serves every language. Otherwise the asked language comes first, then Arabic, or
// English when Arabic was asked for, then the first key. With "fr" and entries "de" and "en",
// neither "fr" nor "ar" is found, so "de" is returned because it sorts first.
std::optional<QString> CardLayer::textFor(const QString& language) const
{
    const QJsonValue v = object_.value(QLatin1String("text"));
    if (v.isString()) {
        return v.toString();
    }
    if (!v.isObject()) {
        return std::nullopt;
    }
    const QJsonObject byLanguage = v.toObject();
    const QString other = language == QLatin1String("ar") ? QStringLiteral("en") : QStringLiteral("ar");
    for (const QString& key : {language, other}) {
        const QJsonValue entry = byLanguage.value(key);
        if (entry.isString()) {
            return entry.toString();
        }
    }
    // QJsonObject keeps its keys sorted, so "first" is the first key in that order.
    if (!byLanguage.isEmpty() && byLanguage.begin().value().isString()) {
        return byLanguage.begin().value().toString();
    }
    // Reached when the object is empty or its first entry is not a text; later entries are not
    // searched.
    return std::nullopt;
}

CardTemplate::CardTemplate(QJsonObject definition)
{
    auto data = std::make_shared<Data>();
    const QJsonValue id = definition.value(QLatin1String("id"));
    // Serialised before the definition is moved away below. The object's sorted keys and the
    // compact form make texts that differ only in spacing or key order give the same key.
    const QByteArray json = QJsonDocument(definition).toJson(QJsonDocument::Compact);
    // The key is the id, a colon and the hash of the JSON, so two edits of a template under one id
    // get different keys. Comparison, ordering and qHash all work on this text.
    data->key = (id.isString() ? id.toString() : QString()) + QLatin1Char(':') + QString::number(::qHash(json));
    data->definition = std::move(definition);
    d_ = std::move(data);
}

// The constructor is private, and this friend lets the free functions below reach it. It checks
// nothing, so it suits only definitions already known to be complete.
CardTemplate makeCardTemplate(QJsonObject definition)
{
    return CardTemplate(std::move(definition));
}

// Each test that fails ends in the built-in template for templateId. An "id" inside the text is
// not compared with templateId.
CardTemplate CardTemplate::fromDefinition(const std::optional<QString>& text, const QString& templateId)
{
    if (!text) {
        return builtInCardTemplate(templateId);
    }
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("{}")) {
        return builtInCardTemplate(templateId);
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return builtInCardTemplate(templateId);
    }
    QJsonObject definition = doc.object();
    const QJsonValue sizes = definition.value(QLatin1String("sizes"));
    // These are the parts the other methods build on: a list of layers, which may be empty, and a
    // usable story size. With "story": [1080] the text is refused. The square size is not checked,
    // because canvasSize can replace it with the story one.
    if (!definition.value(QLatin1String("layers")).isArray() || !sizes.isObject()
        || !sizePair(sizes.toObject().value(QLatin1String("story")))) {
        return builtInCardTemplate(templateId);
    }
    return CardTemplate(std::move(definition));
}

// Empty for the classic template, whose definition has no "id".
QString CardTemplate::id() const
{
    const QJsonValue v = definition().value(QLatin1String("id"));
    return v.isString() ? v.toString() : QString();
}

QJsonObject CardTemplate::brand() const
{
    // toObject() gives an empty object when the key is missing or holds another type, so callers
    // need no check of their own.
    return definition().value(QLatin1String("brand")).toObject();
}

QJsonObject CardTemplate::background() const
{
    return definition().value(QLatin1String("background")).toObject();
}

QString CardTemplate::backgroundColor() const
{
    const QJsonValue v = background().value(QLatin1String("color"));
    return v.isString() ? v.toString() : QStringLiteral("graphite");
}

std::optional<CardGradient> CardTemplate::backgroundGradient() const
{
    return CardGradient::read(background().value(QLatin1String("gradient")));
}

std::optional<QString> CardTemplate::backgroundImage() const
{
    const QJsonValue v = background().value(QLatin1String("image"));
    if (!v.isString()) {
        return std::nullopt;
    }
    return v.toString();
}

// Story is listed first whatever the definition says. For square the key alone is enough; its
// value is read in canvasSize.
QList<CardFormat> CardTemplate::formats() const
{
    QList<CardFormat> out{CardFormat::story};
    if (definition().value(QLatin1String("sizes")).toObject().contains(QLatin1String("square"))) {
        out.append(CardFormat::square);
    }
    return out;
}

bool CardTemplate::offers(CardFormat format) const
{
    return formats().contains(format);
}

QSizeF CardTemplate::canvasSize(CardFormat format) const
{
    const QJsonObject sizes = definition().value(QLatin1String("sizes")).toObject();
    std::optional<QSizeF> size = sizePair(sizes.value(cardFormatName(format)));
    if (!size) {
        size = sizePair(sizes.value(QLatin1String("story")));
    }
    // Built templates always have a story pair; the fallback only guards direct use.
    const QSizeF s = size.value_or(QSizeF(1080, 1920));
    // The lower bound keeps the height above zero, which matters because
    // MemberCardView::aspectRatio divides by it.
    return {clampCardValue(s.width(), 1, CardLimits::maxCanvasSide),
            clampCardValue(s.height(), 1, CardLimits::maxCanvasSide)};
}

// Returns the layers in the definition's order, with the square overrides already merged in and
// hidden layers left out. The merge works on copies, so the shared definition stays unchanged.
QList<CardLayer> CardTemplate::layersFor(CardFormat format) const
{
    std::optional<QJsonObject> overrides;
    const QJsonValue square = definition().value(QLatin1String("square_overrides"));
    if (format == CardFormat::square && square.isObject()) {
        overrides = square.toObject();
    }
    QList<CardLayer> out;
    const QJsonArray layers = definition().value(QLatin1String("layers")).toArray();
    for (const QJsonValue& value : layers) {
        if (!value.isObject()) {
            continue;
        }
        QJsonObject layer = value.toObject();
        if (overrides) {
            const QJsonValue id = layer.value(QLatin1String("id"));
            const QJsonValue type = layer.value(QLatin1String("type"));
            // A layer without an id is matched by its type, so several such layers of one type
            // would all take the same override.
            const QString key = id.isString() ? id.toString() : type.isString() ? type.toString() : QString();
            const QJsonValue over = overrides->value(key);
            if (over.isObject()) {
                const QJsonObject o = over.toObject();
                // The merge is one level deep: an override replaces whole values, so a nested
                // object such as "monogram" must be given in full. The classic "qr" layer goes
                // from x 290, y 610, size 500 to 330, 160, 420 and keeps its "bind", "ecc" and
                // "margin".
                for (auto it = o.begin(); it != o.end(); ++it) {
                    layer.insert(it.key(), it.value());
                }
            }
        }
        // Tested after the merge, so an override can hide a layer, as the classic square card does
        // with its logo, or show one hidden in the base definition.
        const QJsonValue hidden = layer.value(QLatin1String("hidden"));
        if (hidden.isBool() && hidden.toBool()) {
            continue;
        }
        out.append(CardLayer(std::move(layer)));
    }
    return out;
}

size_t qHash(const CardTemplate& t, size_t seed)
{
    // Hashes the same key that operator== compares, so equal templates hash alike.
    return ::qHash(t.key(), seed);
}

const CardTemplate& classicCardTemplate()
{
    // Parsed on the first call and kept until the program ends, so the returned reference stays
    // valid. The ticket template works the same way.
    static const CardTemplate t = makeCardTemplate(parseBuiltIn(kClassicDefinition));
    return t;
}

const CardTemplate& ticketCardTemplate()
{
    static const CardTemplate t = makeCardTemplate(parseBuiltIn(kTicketDefinition));
    return t;
}

const CardTemplate& builtInCardTemplate(const QString& id)
{
    return id == QLatin1String("classic-dark") ? classicCardTemplate() : ticketCardTemplate();
}

QVariant CardBindings::valueOf(const QString& name) const
{
    // Worked out before the lookup and passed in, since both brand names depend on it. With
    // "#E61E32" stored, brand.gym is true and brand.platform false; with no colour or a malformed
    // one it is the other way round.
    const bool gymBrand = isValidBrandColorText(settings.brandColor);
    // One table serves all bindings: it is built once, and its functions capture nothing but take
    // the bindings as an argument. Capturing this here would tie the table to the first object
    // that used it.
    static const QHash<QString, std::function<QVariant(const CardBindings&, bool)>> table{
        {QStringLiteral("member.id"), [](const CardBindings& b, bool) { return QVariant(b.memberId); }},
        {QStringLiteral("member.name"), [](const CardBindings& b, bool) { return QVariant(b.memberName); }},
        {QStringLiteral("member.membership_number"),
         [](const CardBindings& b, bool) { return QVariant(b.membershipNumber); }},
        {QStringLiteral("gym.name"), [](const CardBindings& b, bool) { return QVariant(b.gymName); }},
        {QStringLiteral("gym.phone"),
         [](const CardBindings& b, bool) { return b.gymPhone ? QVariant(*b.gymPhone) : QVariant(); }},
        {QStringLiteral("settings.card.template_id"),
         [](const CardBindings& b, bool) { return QVariant(b.settings.templateId); }},
        {QStringLiteral("settings.card.accent_logo"),
         [](const CardBindings& b, bool) { return QVariant(b.settings.accentLogo); }},
        {QStringLiteral("settings.card.show_phone"),
         [](const CardBindings& b, bool) { return QVariant(b.settings.showPhone); }},
        {QStringLiteral("settings.card.auto_send_on_join"),
         [](const CardBindings& b, bool) { return QVariant(b.settings.autoSendOnJoin); }},
        {QStringLiteral("settings.card.resend_on_renewal"),
         [](const CardBindings& b, bool) { return QVariant(b.settings.resendOnRenewal); }},
        {QStringLiteral("settings.card.brand_color"),
         [](const CardBindings& b, bool) {
             // Gives the stored text even when it is malformed; only the two brand names depend on
             // its validity.
             return b.settings.brandColor ? QVariant(*b.settings.brandColor) : QVariant();
         }},
        {QStringLiteral("brand.gym"), [](const CardBindings&, bool gym) { return QVariant(gym); }},
        {QStringLiteral("brand.platform"), [](const CardBindings&, bool gym) { return QVariant(!gym); }},
    };
    const auto it = table.constFind(name);
    // An unknown name gives an invalid value, which isCardValueTruthy reads as false.
    return it == table.constEnd() ? QVariant() : (*it)(*this, gymBrand);
}

bool isCardValueTruthy(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        return false;
    }
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    if (value.typeId() == QMetaType::QString) {
        const QString s = value.toString();
        // Only these two texts are false; "false" or a single space counts as true.
        return !s.isEmpty() && s != QLatin1String("0");
    }
    return true;
}

// The first row with the id wins, then the first default row. The chosen pointer refers into rows
// and is used only during this call.
CardTemplate resolveTemplate(const QList<db::CardTemplateRow>& rows, const QString& templateId)
{
    const db::CardTemplateRow* chosen = nullptr;
    for (const db::CardTemplateRow& row : rows) {
        if (row.id == templateId) {
            chosen = &row;
            break;
        }
    }
    if (!chosen) {
        for (const db::CardTemplateRow& row : rows) {
            if (row.isDefault) {
                chosen = &row;
                break;
            }
        }
    }
    if (!chosen) {
        return CardTemplate::fromDefinition(std::nullopt, templateId);
    }
    // Passes the id of the row found, not the one asked for. If "x" has no row and the default row
    // "classic-dark" holds "{}", the result is the classic template, whereas "x" itself would have
    // given the ticket.
    return CardTemplate::fromDefinition(chosen->definition, chosen->id);
}

// The id is taken by value so that it lives in the coroutine while the query is pending. The
// database is held by reference and must outlive the task.
QCoro::Task<CardTemplate> resolveTemplate(db::AppDatabase& database, QString templateId)
{
    const QList<db::CardTemplateRow> rows = co_await database.select(database.cardTemplates());
    co_return resolveTemplate(rows, templateId);
}

}  // namespace korvane::cards

#pragma once
// Member card templates: the JSON definition a card is drawn from, its layers per format,
// the built-in templates and the values (bindings) a template refers to.
#include "app/database/rows.h"
#include "app/server/models.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace korvane::db {
class AppDatabase;
}

namespace korvane::cards {

enum class CardFormat { story, square };

// "story" or "square": the key of the format in a template's "sizes".
QString cardFormatName(CardFormat format);

// A two-colour gradient; the colours are resolved when painted.
struct CardGradient {
    QString from, to;
    // The gradient of an object with texts "from" and "to"; none otherwise.
    static std::optional<CardGradient> read(const QJsonValue& value);
    bool operator==(const CardGradient&) const = default;
};

// A read-only view of one layer object. Keys of another JSON type than expected read
// as absent, so they give their defaults.
class CardLayer {
public:
    CardLayer() = default;
    explicit CardLayer(QJsonObject object) : object_(std::move(object)) {}

    const QJsonObject& object() const { return object_; }
    bool has(const QString& key) const { return object_.contains(key); }
    double number(const QString& key, double fallback) const;
    QString text(const QString& key, const QString& fallback = {}) const;
    std::optional<QString> optionalText(const QString& key) const;
    bool isTrue(const QString& key) const;
    std::optional<QJsonObject> objectAt(const QString& key) const;
    QString type() const { return text(QStringLiteral("type")); }

    // The literal "text" in the card language (see the fallbacks in the .cpp).
    std::optional<QString> textFor(const QString& language) const;
    std::optional<QJsonObject> monogram() const { return objectAt(QStringLiteral("monogram")); }

private:
    QJsonObject object_;
};

// One template definition, immutable. Equal templates (same id and JSON text) share one
// image-cache entry.
class CardTemplate {
public:
    // The stored definition when usable, else the built-in template for `templateId`.
    static CardTemplate fromDefinition(const std::optional<QString>& text, const QString& templateId);

    const QJsonObject& definition() const { return d_->definition; }
    const QString& key() const { return d_->key; }
    QString id() const;
    QJsonObject brand() const;
    QJsonObject background() const;
    QString backgroundColor() const;
    std::optional<CardGradient> backgroundGradient() const;
    std::optional<QString> backgroundImage() const;

    QList<CardFormat> formats() const;
    bool offers(CardFormat format) const;
    // The canvas of the format (the story canvas when the format has none), within the
    // canvas bounds.
    QSizeF canvasSize(CardFormat format) const;
    QList<CardLayer> layersFor(CardFormat format) const;

    bool operator==(const CardTemplate& other) const { return key() == other.key(); }
    bool operator<(const CardTemplate& other) const { return key() < other.key(); }

private:
    struct Data {
        QJsonObject definition;
        QString key;
    };
    explicit CardTemplate(QJsonObject definition);
    std::shared_ptr<const Data> d_;

    friend CardTemplate makeCardTemplate(QJsonObject definition);
};

size_t qHash(const CardTemplate& t, size_t seed = 0);

// The built-in templates and the one chosen for an id ("classic-dark" gives the classic
// template, every other id the ticket template).
const CardTemplate& classicCardTemplate();
const CardTemplate& ticketCardTemplate();
const CardTemplate& builtInCardTemplate(const QString& id);

// The values one member's card refers to.
struct CardBindings {
    QString memberId{};
    QString memberName{};
    QString membershipNumber{};
    QString gymName{};
    std::optional<QString> gymPhone{};
    server::CardSettings settings{};
    QString language = QStringLiteral("ar");

    // The value of a binding name; an invalid QVariant for none.
    QVariant valueOf(const QString& name) const;
    bool operator==(const CardBindings&) const = default;
};

// True for true, a text other than "" and "0", or any other present value.
bool isCardValueTruthy(const QVariant& value);

// The template of a gym's settings among the stored rows: the row of that id, else the
// default row, else the built-in template for the id.
CardTemplate resolveTemplate(const QList<db::CardTemplateRow>& rows, const QString& templateId);
QCoro::Task<CardTemplate> resolveTemplate(db::AppDatabase& database, QString templateId);

}  // namespace korvane::cards

// Card templates: reading stored definitions, choosing a gym's template, layers per
// format and the values layers bind to.
#include "app/cards/core/card_template.h"
#include "app/database/app_database.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace korvane::cards;
using korvane::test::await;
namespace db = korvane::db;

namespace {

// A small usable definition told apart by its id and one layer.
QString definition(const QString& id)
{
    // The single arg() call fills both %1 places, so the id and the layer's text change together:
    // "gold" gives id gold and a text layer reading gold. The layer has no id of its own, and the
    // only size given is the story one.
    return QStringLiteral(R"({"id": "%1", "sizes": {"story": [500, 900]}, "layers": [{"type": "text", "text": "%1"}]})")
        .arg(id);
}

// Lists the layers in the order layersFor returns them, so comparisons check the order as well as
// the selection. A layer without an id shows up under its type, as the plain "qr" layer further
// down does.
QStringList layerIds(const CardTemplate& t, CardFormat f)
{
    QStringList out;
    for (const CardLayer& l : t.layersFor(f)) {
        out << l.text(QStringLiteral("id"), l.type());
    }
    return out;
}

}  // namespace

// Compares keys, not addresses, because fromDefinition returns a template by value. The fallback
// depends only on the id passed in: classic-dark leads to the classic template, and gold, which is
// no built-in id, leads to the ticket.
TEST(CardTemplateTest, UnusableStoredDefinitionsGiveTheBuiltInTemplateOfTheirId)
{
    struct Case {
        const char* name;
        // No value means that no definition is stored at all, which is kept apart from a stored
        // but empty text.
        std::optional<QString> text;
        QString id;
        const CardTemplate* expected;
    };
    const QString classic = QStringLiteral("classic-dark");
    const QString other = QStringLiteral("gold");
    // From "no layers" on, each row spoils one part and keeps the other usable. With sizes
    // {"story": [1, 2]} and no layers, for example, only the layers can be the cause of the
    // fallback. A story size has to be a pair of numbers, so [9] and ["9", "9"] both fail.
    const QList<Case> cases{
        {"none", std::nullopt, classic, &classicCardTemplate()},
        {"none, other id", std::nullopt, other, &ticketCardTemplate()},
        {"empty", QString(), classic, &classicCardTemplate()},
        {"blank", QStringLiteral("  \n "), other, &ticketCardTemplate()},
        {"{}", QStringLiteral(" {} "), classic, &classicCardTemplate()},
        {"invalid JSON", QStringLiteral("{\"layers\": ["), classic, &classicCardTemplate()},
        {"a list", QStringLiteral("[1, 2]"), classic, &classicCardTemplate()},
        {"a number", QStringLiteral("7"), other, &ticketCardTemplate()},
        {"no layers", QStringLiteral(R"({"sizes": {"story": [1, 2]}})"), classic, &classicCardTemplate()},
        {"layers not a list", QStringLiteral(R"({"sizes": {"story": [1, 2]}, "layers": {}})"), classic,
         &classicCardTemplate()},
        {"no sizes", QStringLiteral(R"({"layers": []})"), classic, &classicCardTemplate()},
        {"sizes not an object", QStringLiteral(R"({"sizes": [1, 2], "layers": []})"), classic, &classicCardTemplate()},
        {"sizes without story", QStringLiteral(R"({"sizes": {"square": [9, 9]}, "layers": []})"), classic,
         &classicCardTemplate()},
        {"story pair too short", QStringLiteral(R"({"sizes": {"story": [9]}, "layers": []})"), classic,
         &classicCardTemplate()},
        {"story pair of texts", QStringLiteral(R"({"sizes": {"story": ["9", "9"]}, "layers": []})"), other,
         &ticketCardTemplate()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CardTemplate::fromDefinition(c.text, c.id).key(), c.expected->key()) << c.name;
    }
    // A usable one is taken as it is, whatever the id asked for.
    const CardTemplate stored = CardTemplate::fromDefinition(definition(QStringLiteral("gold")), classic);
    // The call passed classic-dark as the id, but the text names gold and is usable, so the passed
    // id plays no part.
    EXPECT_EQ(stored.id(), QStringLiteral("gold"));
    // The story pair [500, 900] is read as width, then height.
    EXPECT_EQ(stored.canvasSize(CardFormat::story), QSizeF(500, 900));
}

TEST(CardTemplateTest, TheGymsTemplateIsTheMatchingRowElseTheDefaultRowElseABuiltIn)
{
    // Declared before the database so that it is destroyed after it; the directory must outlive
    // the file open inside it.
    QTemporaryDir dir;
    std::unique_ptr<db::AppDatabase> database = db::AppDatabase::open(dir.filePath(QStringLiteral("cards.sqlite")));
    struct Row {
        QString id, definition;
        bool isDefault;
    };
    struct Case {
        const char* name;
        QList<Row> rows;
        QString settingsId;
        QString expectedKey;
    };
    const QString gold = QStringLiteral("gold");
    const QString silver = QStringLiteral("silver");
    // The expected keys come from the same text the rows hold, so an equal key tells which row was
    // chosen.
    const QString goldKey = CardTemplate::fromDefinition(definition(gold), gold).key();
    const QString silverKey = CardTemplate::fromDefinition(definition(silver), silver).key();
    // With gold stored and silver as the default, asking for gold gives gold and asking for bronze
    // gives silver. The two {} rows show that a chosen row stays chosen even when its definition
    // is unusable: classic-dark with {} gives the built-in classic, not the silver default.
    const QList<Case> cases{
        {"matching row beats the default",
         {{gold, definition(gold), false}, {silver, definition(silver), true}},
         gold,
         goldKey},
        {"no match: the default row",
         {{gold, definition(gold), false}, {silver, definition(silver), true}},
         QStringLiteral("bronze"),
         silverKey},
        {"no match, no default: built-in by id",
         {{gold, definition(gold), false}},
         QStringLiteral("classic-dark"),
         classicCardTemplate().key()},
        {"empty table, classic", {}, QStringLiteral("classic-dark"), classicCardTemplate().key()},
        {"empty table, default id", {}, QStringLiteral("plovest-ticket"), ticketCardTemplate().key()},
        {"matching row with {} follows the row's id",
         {{QStringLiteral("classic-dark"), QStringLiteral("{}"), false}, {silver, definition(silver), true}},
         QStringLiteral("classic-dark"),
         classicCardTemplate().key()},
        {"default row with {} follows the row's id, not the settings'",
         {{QStringLiteral("classic-dark"), QStringLiteral("{}"), true}},
         QStringLiteral("plovest-ticket"),
         classicCardTemplate().key()},
    };
    for (const Case& c : cases) {
        // All cases share one database, so the rows of the previous case must go first; a gold or
        // silver row left behind would spoil the cases that expect an empty table.
        await(database->deleteWhere(database->cardTemplates()));
        for (const Row& r : c.rows) {
            db::CardTemplatesCompanion row;
            row.id = r.id;
            row.name = r.id;
            row.definition = r.definition;
            row.isDefault = r.isDefault;
            await(database->insert(database->cardTemplates(), row));
        }
        // In the last case the settings ask for plovest-ticket, but the default row is
        // classic-dark with {}, so the built-in is looked up by the row's id and the classic one
        // comes back.
        EXPECT_EQ(await(resolveTemplate(*database, c.settingsId)).key(), c.expectedKey) << c.name;
    }
    await(database->close());
}

TEST(CardTemplateTest, SquareLayersTakeTheirOverridesAndHiddenLayersAreLeftOut)
{
    const CardTemplate& classic = classicCardTemplate();
    EXPECT_EQ(layerIds(classic, CardFormat::story),
              QStringList({"logo", "gym_name", "panel", "qr", "member_name", "member_number", "gym_phone"}));
    // The logo is missing from the square format, which moves gym_name from index 1 to index 0.
    // The at() calls below rely on these two positions.
    EXPECT_EQ(layerIds(classic, CardFormat::square),
              QStringList({"gym_name", "panel", "qr", "member_name", "member_number", "gym_phone"}));
    // Held by value, so the layers stay usable once the lists they were read from are gone.
    const CardLayer storyName = classic.layersFor(CardFormat::story).at(1);
    const CardLayer squareName = classic.layersFor(CardFormat::square).at(0);
    EXPECT_EQ(storyName.number(QStringLiteral("y"), 0), 440);
    // The square override replaces y, 440 in the story, with 70, while keys it doesn't mention,
    // such as bind, come through from the base layer.
    EXPECT_EQ(squareName.number(QStringLiteral("y"), 0), 70);
    EXPECT_EQ(squareName.number(QStringLiteral("size"), 0), 40);
    EXPECT_EQ(squareName.text(QStringLiteral("bind")), QStringLiteral("gym.name"));  // kept from the base layer
    EXPECT_EQ(classic.canvasSize(CardFormat::square), QSizeF(1080, 1080));
    EXPECT_EQ(classic.layersFor(CardFormat::story).at(0).number(QStringLiteral("y"), 0), 260);

    // The ticket offers the story format only: its square canvas is the story one.
    EXPECT_EQ(ticketCardTemplate().formats(), QList<CardFormat>{CardFormat::story});
    EXPECT_EQ(ticketCardTemplate().canvasSize(CardFormat::square), QSizeF(1080, 1920));
    EXPECT_EQ(layerIds(ticketCardTemplate(), CardFormat::story).size(), 12);

    // Overrides keyed by type when a layer has no id; "hidden" only when exactly true;
    // elements that are not objects are skipped.
    const CardTemplate t = CardTemplate::fromDefinition(QStringLiteral(R"({
        "sizes": {"story": [100, 200], "square": [100, 100]},
        "layers": [{"type": "qr", "x": 1}, {"id": "a", "type": "text", "hidden": "true"},
                   {"id": "b", "type": "text", "hidden": true}, 5, "text", {"id": "c", "type": "panel"}],
        "square_overrides": {"qr": {"x": 9}, "a": {"hidden": true}}})"),
                                                        QStringLiteral("x"));
    // The first layer has no id and is listed as qr. Layer a stays because its hidden is the text
    // "true", b goes because its hidden is the boolean, and 5 and "text" are passed over without
    // ending the list.
    EXPECT_EQ(layerIds(t, CardFormat::story), QStringList({"qr", "a", "c"}));
    // Here the override for a sets a real boolean, so a drops out of the square format only.
    EXPECT_EQ(layerIds(t, CardFormat::square), QStringList({"qr", "c"}));
    EXPECT_EQ(t.layersFor(CardFormat::square).at(0).number(QStringLiteral("x"), 0), 9);
    // The story still reads 1 after the square was asked for 9, so applying an override leaves the
    // base layer as it was.
    EXPECT_EQ(t.layersFor(CardFormat::story).at(0).number(QStringLiteral("x"), 0), 1);
}

TEST(CardTemplateTest, BindingsTruthinessAndGymBranding)
{
    struct Truth {
        QVariant value;
        bool truthy;
    };
    // The texts "0" and "" count as false, as does a variant with no value; the text "x" counts as
    // true.
    const QList<Truth> truths{
        {QVariant(true), true},       {QVariant(false), false}, {QVariant(QStringLiteral("0")), false},
        {QVariant(QString()), false}, {QVariant(), false},      {QVariant(QStringLiteral("x")), true}};
    for (const Truth& t : truths) {
        EXPECT_EQ(isCardValueTruthy(t.value), t.truthy) << t.value.toString().toStdString();
    }

    struct Brand {
        std::optional<QString> color;
        bool gym;
    };
    // A gym's own branding needs a # and exactly six hex digits. "#12345" is one digit short, and
    // the trailing space in the third row is not trimmed away.
    const QList<Brand> brands{{QStringLiteral("#1E64E6"), true},
                              {QStringLiteral("#12345"), false},
                              {QStringLiteral("#1E64E6 "), false},
                              {std::nullopt, false}};
    for (const Brand& b : brands) {
        CardBindings bindings;
        bindings.settings.brandColor = b.color;
        EXPECT_EQ(bindings.valueOf(QStringLiteral("brand.gym")).toBool(), b.gym)
            << b.color.value_or("none").toStdString();
        // The two brand values are opposites, so a layer bound to one shows exactly when a layer
        // bound to the other does not.
        EXPECT_EQ(bindings.valueOf(QStringLiteral("brand.platform")).toBool(), !b.gym);
    }

    CardBindings b{.memberId = QStringLiteral("m1"), .gymPhone = std::nullopt};
    // A known name without a value and an unknown name both give an invalid variant, which also
    // counts as false for truthiness.
    EXPECT_FALSE(b.valueOf(QStringLiteral("gym.phone")).isValid());
    EXPECT_FALSE(b.valueOf(QStringLiteral("member.unknown")).isValid());
    EXPECT_EQ(b.valueOf(QStringLiteral("member.id")).toString(), QStringLiteral("m1"));
    // No settings were given to b, so this is the template id that default settings carry.
    EXPECT_EQ(b.valueOf(QStringLiteral("settings.card.template_id")).toString(), QStringLiteral("plovest-ticket"));
}

TEST(CardTemplateTest, LiteralTextFollowsTheCardLanguage)
{
    auto layer = [](const char* json) { return CardLayer(QJsonDocument::fromJson(QByteArray(json)).object()); };
    struct Case {
        const char* json;
        QString language;
        std::optional<QString> expected;
    };
    // The language asked for comes first. When it is missing, another entry is used: ar finds only
    // en and gives E, and a lone de entry still gives D. Text that is neither a string nor an
    // object gives no value, the same as no text at all.
    const QList<Case> cases{
        {R"({"text": "plain"})", QStringLiteral("ar"), QStringLiteral("plain")},
        {R"({"text": {"ar": "ع", "en": "E"}})", QStringLiteral("en"), QStringLiteral("E")},
        {R"({"text": {"en": "E"}})", QStringLiteral("ar"), QStringLiteral("E")},
        {R"({"text": {"ar": "ع"}})", QStringLiteral("fr"), QStringLiteral("ع")},
        {R"({"text": {"de": "D"}})", QStringLiteral("ar"), QStringLiteral("D")},
        {R"({"text": 5})", QStringLiteral("ar"), std::nullopt},
        {R"({})", QStringLiteral("ar"), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layer(c.json).textFor(c.language), c.expected) << c.json;
    }
}

TEST(CardTemplateTest, TemplatesReadFromTheSameTextAreEqual)
{
    // The empty id has no effect here because the definition is usable and brings its own.
    const CardTemplate a = CardTemplate::fromDefinition(definition(QStringLiteral("gold")), QString());
    const CardTemplate b = CardTemplate::fromDefinition(definition(QStringLiteral("gold")), QString());
    QString changed = definition(QStringLiteral("gold"));
    // 900 occurs once in the text, as the story height, so the two definitions differ in a single
    // number.
    changed.replace(QStringLiteral("900"), QStringLiteral("901"));
    EXPECT_EQ(a, b);
    // Equal templates must hash alike, or a hash container would miss an entry that is already
    // there.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, CardTemplate::fromDefinition(changed, QString()));
}

// The fuzz targets in the ordinary build: every committed input (the seed corpora and the
// crash inputs kept after a fix) goes through its target's properties, and every type with
// a JSON reader is driven by some target.
#include "fuzz/targets/fuzz_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

using korvane::fuzz::registeredTargets;

QStringList inputsIn(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

void replay(const korvane::fuzz::Target& target, const QString& file)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(file);
    const QByteArray bytes = f.readAll();
    // A broken property aborts the run, naming the property; the trace names the input.
    std::fprintf(stderr, "replaying %s\n", qPrintable(file));
    target.run(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

TEST(FuzzReplay, EveryCommittedInputKeepsItsTargetsProperties)
{
    const QDir root(QStringLiteral(KORVANE_FUZZ_SOURCE_DIR));
    ASSERT_FALSE(registeredTargets().isEmpty());
    for (const auto& target : registeredTargets()) {
        SCOPED_TRACE(qPrintable(target.name));
        const QStringList corpus = inputsIn(root.filePath(QStringLiteral("corpus/") + target.name));
        EXPECT_FALSE(corpus.isEmpty()) << "no seed corpus for " << qPrintable(target.name);
        for (const QString& file : corpus) replay(target, file);
        for (const QString& file : inputsIn(root.filePath(QStringLiteral("regressions/") + target.name)))
            replay(target, file);
    }
}

// Readers: the static fromJson / fromResponse / fromDefinition of a type, and the static
// read of a JSON value, declared in the app's headers.
QSet<QString> typesWithReaders()
{
    static const QRegularExpression reader(QStringLiteral(
        R"(static\s+(?:std::optional<)?(\w+)>?\s+(?:fromJson|fromResponse|fromDefinition|read)\s*\(\s*const\s+(?:QJsonObject|QJsonValue|std::optional<QString>)\s*&)"));
    QSet<QString> types;
    QDirIterator it(QStringLiteral(KORVANE_SOURCE_TREE_ROOT "/app"), {QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = reader.globalMatch(text); m.hasNext();) types.insert(m.next().captured(1));
    }
    return types;
}

TEST(FuzzRegistry, EveryTypeWithAJsonReaderHasAFuzzTarget)
{
    const QSet<QString> readers = typesWithReaders();
    // The scan itself must see the readers it is meant to see.
    for (const char* known : {"Gym", "CashBook", "CardTemplate", "CardGradient", "Session", "PullResponse"})
        ASSERT_TRUE(readers.contains(QLatin1String(known))) << known;
    QSet<QString> driven;
    for (const auto& target : registeredTargets()) {
        for (const QString& r : target.readers) driven.insert(r);
    }
    QStringList missing = (readers - driven).values();
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << "readers without a fuzz target: "
                                   << qPrintable(missing.join(QStringLiteral(", ")));
    QStringList stale = (driven - readers).values();
    stale.sort();
    EXPECT_TRUE(stale.isEmpty()) << "targets name types without a reader: "
                                 << qPrintable(stale.join(QStringLiteral(", ")));
}

}  // namespace

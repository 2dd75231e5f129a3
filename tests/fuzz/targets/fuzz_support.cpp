/*
 * Holds what the fuzz targets share: the list they register in, the helpers that turn raw bytes
 * into input, and the check on how a reader may fail. A target typically splits or parses its
 * bytes, gives up quietly when they don't fit, and runs its reader on the rest. A broken property
 * ends the process at once, so no caller has to handle it. The application and the scratch
 * database are made on first use and then kept for the whole run.
 */
#include "fuzz/targets/fuzz_support.h"

#include "app/database/app_database.h"
#include "app/server/api_error.h"
#include "app/server/json_reading.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace korvane::fuzz {

QList<Target>& registeredTargets()
{
    // A static inside the function is built on the first call, so registrations made during static
    // initialisation in other source files find the list ready.
    static QList<Target> targets;
    return targets;
}

Registration::Registration(const char* name, Entry run, std::initializer_list<const char*> readers)
{
    Target t{QString::fromLatin1(name), run, {}};
    for (const char* r : readers) t.readers << QString::fromLatin1(r);
    registeredTargets().append(t);
}

void broken(const QString& what)
{
    std::fprintf(stderr, "fuzz property broken: %s\n", qPrintable(what));
    // Flushed by hand because abort need not write out buffered output.
    std::fflush(stderr);
    std::abort();
}

std::optional<Input> splitInput(const uint8_t* data, size_t size)
{
    // Empty input has no selector byte. A single byte is valid and gives an empty rest.
    if (size == 0) return std::nullopt;
    return Input{data[0], QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1))};
}

std::optional<QJsonObject> objectOf(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON that is an array is refused too, as the readers take objects.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

bool readsOrFormatError(const char* reader, const std::function<void()>& read)
{
    try {
        read();
        return true;
    } catch (const server::FormatError&) {
        // The one accepted way to refuse input; every other exception below is a broken property.
        return false;
    } catch (const server::ApiException& e) {
        broken(QStringLiteral("%1 threw an ApiException: %2").arg(QLatin1String(reader), e.toString()));
    } catch (const std::exception& e) {
        broken(
            QStringLiteral("%1 threw another exception: %2").arg(QLatin1String(reader), QString::fromUtf8(e.what())));
    } catch (...) {
        broken(QStringLiteral("%1 threw something unknown").arg(QLatin1String(reader)));
    }
}

void ensureApplication()
{
    // An application that already exists is reused, as Qt allows only one.
    if (QCoreApplication::instance()) return;
    // Painting needs a GUI application; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps referring to argc and argv, so they must live as long as the application.
    static int argc = 1;
    static char name[] = "korvane-fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

db::AppDatabase& scratchDatabase()
{
    // In memory where the system offers a folder there: each input commits a few times.
    const QString shm = QStringLiteral("/dev/shm");
    // The folder goes at exit; the database object stays to the end, as the app's does.
    static QTemporaryDir dir(QFileInfo(shm).isWritable() ? shm + QStringLiteral("/korvane-fuzz-XXXXXX")
                                                         : QDir::tempPath() + QStringLiteral("/korvane-fuzz-XXXXXX"));
    // Every call returns this same database, so rows committed for one input remain for the next
    // unless they are removed.
    static db::AppDatabase* database = db::AppDatabase::open(dir.filePath(QStringLiteral("fuzz.sqlite"))).release();
    return *database;
}

}  // namespace korvane::fuzz

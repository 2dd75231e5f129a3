// Shows a right-to-left Arabic window with a Basic-style button and an SVG image, and
// writes what ICU, the time zones and the network stack report to the file named by the
// first argument, then saves the window as the second argument and quits.
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSslSocket>
#include <QTimeZone>
#include <QTimer>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/udata.h>
#include <unicode/unistr.h>
#include <unicode/timezone.h>

#include <memory>
#include <string>

namespace {

// ICU reads its data from one archive beside the program, set before anything uses ICU.
QByteArray loadIcuData(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open ") + path;
        return {};
    }
    QByteArray data = file.readAll();
    UErrorCode status = U_ZERO_ERROR;
    // ICU keeps this pointer and copies nothing, so the buffer has to outlive every use of ICU.
    // The returned QByteArray shares the same buffer, and the caller has to hold on to it.
    udata_setCommonData(data.constData(), &status);
    if (U_FAILURE(status))
        *error = QString::fromLatin1(u_errorName(status));
    return data;
}

// Formats a moment, in milliseconds since 1970, as a full date and short time for Damascus.
// createDateTimeInstance hands over ownership and may give null, which becomes a placeholder text
// in the report.
QString icuDate(const char *locale, UDate when)
{
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kFull, icu::DateFormat::kShort, icu::Locale(locale)));
    if (!format)
        return QStringLiteral("(no format)");
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("Asia/Damascus"));
    // setTimeZone copies the zone, so the unique_ptr still owns and frees its own object.
    format->setTimeZone(*zone);
    icu::UnicodeString text;
    format->format(when, text);
    std::string utf8;
    text.toUTF8String(utf8);
    return QString::fromStdString(utf8);
}

} // namespace

int main(int argc, char *argv[])
{
    QString icuError;
    // Loaded ahead of QGuiApplication so that nothing has touched ICU yet, which is why argv is
    // read directly here. The variable stays in scope until main returns and so keeps the ICU data
    // alive.
    const QByteArray icuData = loadIcuData(
        QString::fromLocal8Bit(argc > 3 ? argv[3] : "icudtl.dat"), &icuError);

    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString reportPath = args.value(1, QStringLiteral("report.txt"));
    const QString grabPath = args.value(2, QStringLiteral("grab.png"));

    QStringList report;
    report << QStringLiteral("icu data: %1 bytes%2").arg(icuData.size())
                  .arg(icuError.isEmpty() ? QString() : QStringLiteral(", error ") + icuError);
    const QTimeZone damascus("Asia/Damascus");
    // A winter and a summer day of 2022 show whether the seasonal change is found: 7200 s in
    // January and 10800 s in July. Syria later stayed on +3 hours, so July 2024 gives 10800 s too.
    for (const char *day : {"2022-01-15T12:00:00Z", "2022-07-15T12:00:00Z", "2024-07-15T12:00:00Z"}) {
        const QDateTime utc = QDateTime::fromString(QString::fromLatin1(day), Qt::ISODate);
        report << QStringLiteral("Asia/Damascus %1: offset %2 s, %3").arg(QString::fromLatin1(day))
                      .arg(damascus.offsetFromUtc(utc))
                      .arg(damascus.displayName(utc, QTimeZone::LongName, QLocale(QLocale::Arabic)));
    }
    const UDate when = 1721044800000.0; // 2024-07-15T12:00:00Z
    const QString arabicDate = icuDate("ar", when);
    report << QStringLiteral("icu ar: ") + arabicDate;
    report << QStringLiteral("icu en: ") + icuDate("en", when);
    report << QStringLiteral("QLocale ar: ")
              + QLocale(QLocale::Arabic, QLocale::Syria).toString(QDate(2024, 7, 15), QLocale::LongFormat);
    report << QStringLiteral("tls backends: ") + QSslSocket::availableBackends().join(u',')
              + QStringLiteral(", active: ") + QSslSocket::activeBackend();
    // instance() is null until a backend has loaded, so the load has to come first in the
    // condition.
    report << QStringLiteral("network information: ")
              + (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()
                     ? QNetworkInformation::instance()->backendName()
                     : QStringLiteral("none"));

    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    // Context properties are set before load, so the bindings in Main.qml find them when first
    // evaluated.
    engine.rootContext()->setContextProperty(QStringLiteral("arabicDate"), arabicDate);
    engine.rootContext()->setContextProperty(
        QStringLiteral("damascusOffset"), damascus.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(qint64(when), Qt::UTC)));
    engine.load(QUrl(QStringLiteral("qrc:/SdkSmoke/Main.qml")));
    // load returns no result itself; an empty root list means the QML failed. The program then
    // ends with 2 and writes no report file.
    if (engine.rootObjects().isEmpty())
        return 2;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    report << QStringLiteral("graphics api: %1").arg(int(window->rendererInterface()->graphicsApi()));

    QNetworkAccessManager network;
    // Nothing listens on port 9: the request must end with a connection error.
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:9/"))));
    // Runs once app.exec() is processing events. The lambdas hold references to locals of main,
    // which stay valid because exec() blocks until the program quits.
    QObject::connect(reply, &QNetworkReply::finished, &app, [&, reply] {
        report << QStringLiteral("http to a closed port: ") + reply->errorString();
        // reply is still emitting its signal here, so deletion waits for the event loop.
        reply->deleteLater();
        // A few frames after the window showed, keep what it drew and quit.
        QTimer::singleShot(1500, &app, [&] {
            window->grabWindow().save(grabPath);
            QFile out(reportPath);
            if (out.open(QIODevice::WriteOnly | QIODevice::Text))
                out.write(report.join(u'\n').toUtf8() + '\n');
            // With --stay the window remains open after the report and image are saved.
            if (!args.contains(QStringLiteral("--stay")))
                app.quit();
        });
    });
    return app.exec();
}

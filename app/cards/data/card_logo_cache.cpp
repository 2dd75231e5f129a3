/*
 * Gives the card a gym logo from disk, going to the network only when no file for the address
 * exists yet. load() names the file from a hash of the address, downloads and stores the bytes if
 * needed, then decodes from that file, so first and later loads pass the same size checks. A
 * stored file has no expiry: a changed picture behind the same address shows up only after evict()
 * has removed the file.
 */
#include "app/cards/data/card_logo_cache.h"

#include "app/database/known_folders.h"
#include "app/settings/core/deployment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QSaveFile>

namespace korvane::cards {

Q_LOGGING_CATEGORY(lcCardLogo, "korvane.cards.logo")

namespace {

server::HttpOptions logoClientOptions(const LogoDownloadRules& rules)
{
    server::HttpOptions o;
    o.connectTimeoutMs = rules.timeoutMs;
    o.receiveTimeoutMs = rules.timeoutMs;
    o.sendTimeoutMs = rules.timeoutMs;
    return o;
}

// Decodes only an image within the side limit; the size is read before the pixels.
std::optional<QImage> decodeLogo(const QByteArray& bytes, int maxSide)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer);
    // A reader that cannot tell the size beforehand gives an invalid one, and the image is
    // refused. The limit is inclusive: with maxSide 4096, 4096 x 4096 passes and 4097 x 10 does
    // not.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide) return std::nullopt;
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

}  // namespace

quint32 logoUrlHash(const QString& url)
{
    // FNV-1a over the UTF-8 text: the same name in every run.
    quint32 h = 2166136261u;
    for (const char c : url.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

CardLogoCache::CardLogoCache(QString folder, LogoDownloadRules rules)
    : folder_(std::move(folder)), rules_(rules), http_(logoClientOptions(rules))
{
}

QString CardLogoCache::folder() const
{
    return folder_.isEmpty() ? appDataFolder() : folder_;
}

QString CardLogoCache::fileFor(const QString& logoUrl) const
{
    return QDir(folder()).filePath(QStringLiteral("card_logo_") + QString::number(logoUrlHash(logoUrl)));
}

void CardLogoCache::evict(const std::optional<QString>& logoUrl) const
{
    if (!logoUrl || logoUrl->isEmpty()) return;
    QFile::remove(fileFor(*logoUrl));
}

QCoro::Task<std::optional<QImage>> CardLogoCache::load(std::optional<QString> logoUrl)
{
    if (!logoUrl || logoUrl->isEmpty()) co_return std::nullopt;
    const QString file = fileFor(*logoUrl);
    // Copied so that nothing after the download's await reads a member.
    const LogoDownloadRules rules = rules_;
    if (!QFileInfo::exists(file)) {
        const QUrl url(*logoUrl);
        if (url.isRelative() || !settings::isAcceptedServerUrl(url)) {
            qCWarning(lcCardLogo) << "logo address refused";
            co_return std::nullopt;
        }
        server::HttpRequest request;
        request.method = "GET";
        request.absoluteUrl = url;
        request.maxBodyBytes = rules.maxBytes;
        server::HttpResponse response;
        try {
            response = co_await http_.send(std::move(request));
        } catch (const std::exception&) {
            co_return std::nullopt;
        }
        if (response.body.isEmpty()) co_return std::nullopt;
        if (!QFileInfo(file).absoluteDir().mkpath(QStringLiteral("."))) co_return std::nullopt;
        // QSaveFile writes to a temporary file and renames it on commit(), so a write that fails
        // half way leaves nothing under the final name. A partial file there would count as cached
        // in later loads.
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(response.body) != response.body.size() || !out.commit())
            co_return std::nullopt;
    }
    QFile in(file);
    // Applies to files already on disk as well, which did not pass the download's cap in this
    // call.
    if (!in.open(QIODevice::ReadOnly) || in.size() > rules.maxBytes) co_return std::nullopt;
    co_return decodeLogo(in.readAll(), rules.maxSide);
}

const frame::Provider<CardLogoCache> cardLogoCacheProvider{
    "cardLogoCacheProvider", [](frame::ProviderContainer&) { return std::make_unique<CardLogoCache>(); }};

}  // namespace korvane::cards

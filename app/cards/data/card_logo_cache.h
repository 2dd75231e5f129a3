#pragma once
// The gym logo for cards: downloaded once per address with a bare client of its own
// (no base address, no app headers, no token), kept as "card_logo_<hash>" in the app's
// data folder, and read from there afterwards. Only an upload of a new logo evicts it.
#include "app/frame/provider.h"
#include "app/server/http_client.h"

#include <QImage>
#include <QString>

#include <optional>

namespace korvane::cards {

struct LogoDownloadRules {
    qint64 maxBytes = 4 * 1024 * 1024;
    int maxSide = 4096;
    int timeoutMs = 20000;
};

class CardLogoCache {
public:
    // An empty folder is looked up (the app's data folder) when needed.
    explicit CardLogoCache(QString folder = {}, LogoDownloadRules rules = {});

    QString fileFor(const QString& logoUrl) const;
    // Deletes the address's file when there is one; failures are ignored.
    void evict(const std::optional<QString>& logoUrl) const;

    // The decoded logo, or none for no address, a refused address, a failed or empty
    // download, a body over the cap, or an image larger than the rules allow.
    QCoro::Task<std::optional<QImage>> load(std::optional<QString> logoUrl);

private:
    QString folder() const;

    QString folder_;
    LogoDownloadRules rules_;
    server::HttpClient http_;
};

// The stable 32-bit hash that names a logo's cache file.
quint32 logoUrlHash(const QString& url);

extern const frame::Provider<CardLogoCache> cardLogoCacheProvider;

}  // namespace korvane::cards

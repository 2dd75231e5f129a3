#pragma once
// The licence texts the app shows on its licences page. Collectors are stored at
// registration and run only when the page asks for the entries.
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace korvane::frame {

struct LicenceEntry {
    QStringList packages;
    QString text;
    bool operator==(const LicenceEntry&) const = default;
};

class LicenceRegistry {
public:
    using Collector = std::function<QCoro::Task<QList<LicenceEntry>>()>;

    static LicenceRegistry& instance();

    void addLicence(Collector collector);
    // Every entry, collectors in registration order.
    QCoro::Task<QList<LicenceEntry>> entries();
    void reset() { collectors_.clear(); }

private:
    QList<Collector> collectors_;
};

}  // namespace korvane::frame

#pragma once
// The controller of one report page (expiring soon, inactive members, frequent guests,
// custom prices): which state the page is in, its caption, its rows, its header and
// its empty note, and the pull to refresh.
#include "app/accounts/data/report_providers.h"
#include "app/accounts/views/report_views.h"
#include "app/frame/provider.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>

namespace korvane::accounts {

// What a page needs of its report, whatever the report's type.
struct ReportBinding {
    frame::Notifier* state = nullptr;
    std::function<bool()> hasValue;
    std::function<bool()> failed;
    std::function<std::exception_ptr()> error;
    std::function<QDateTime()> at;
    std::function<bool()> fromCache;
    std::function<int()> rowCount;
};

template <typename T, typename Count>
ReportBinding bindReport(ReportState<CachedReport<T>>& s, Count count)
{
    ReportState<CachedReport<T>>* p = &s;
    return {.state = p,
            .hasValue = [p] { return p->hasValue(); },
            .failed = [p] { return p->phase() == ReportState<CachedReport<T>>::Phase::Error; },
            .error = [p] { return p->error(); },
            .at = [p] { return p->value().at; },
            .fromCache = [p] { return p->value().fromCache; },
            .rowCount = [p, count] { return int(count(p->value().data)); }};
}

// "rows" with figures and rows, "empty" with figures and none, "error" when the load
// failed with nothing to show, "loading" otherwise. A failed reload keeps its figures.
QString reportSectionMode(const ReportBinding& b);

// A report's rows for a list view. A row is made from the report's own value when a view
// asks for it, so only the rows on screen exist as texts.
class ReportRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        SubtitleRole,
        DetailRole,
        DetailIconRole,
        DetailColorRole,
        TrailingRole,
        TrailingColorRole,
        AvatarIdRole,
        AvatarNameRole,
        RouteRole,
        TappableRole,
    };
    using MakeRow = std::function<ReportRowView(int)>;
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    ReportRowView row(int index) const;
    // `count` rows, each made by `make`. The same count keeps the views' rows (and their
    // scroll position) and only tells them to read again.
    void show(int count, MakeRow make);

private:
    int count_ = 0;
    MakeRow make_;
    // A view asks for each role of a row in turn; the row is made once for them.
    mutable int cachedRow_ = -1;
    mutable ReportRowView cached_;
};

class ReportPageController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ReportPageController)
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    // "expiring", "inactive", "guests", "custom-prices"
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(QVariantMap caption READ caption NOTIFY changed)
    Q_PROPERTY(QVariantMap error READ error NOTIFY changed)
    Q_PROPERTY(QObject* rows READ rowsModel CONSTANT)
    Q_PROPERTY(QVariantMap header READ header NOTIFY changed)
    Q_PROPERTY(QVariantMap empty READ empty NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
public:
    explicit ReportPageController(QObject* parent = nullptr);

    QObject* app() const { return app_; }
    void setApp(QObject* app);
    QString page() const { return page_; }
    void setPage(const QString& page);
    // Follows the reports of a container (what setApp does with the app's).
    void attach(frame::ProviderContainer& c);

    QString title() const;
    QString mode() const;
    QVariantMap caption() const;
    QVariantMap error() const;
    ReportRowsModel* rowsModel() { return &rows_; }
    QVariantMap header() const;
    QVariantMap empty() const;
    QVariantMap texts() const;
    bool refreshing() const { return refreshing_; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void previousMonth() { moveMonth(-1); }
    Q_INVOKABLE void nextMonth() { moveMonth(1); }

signals:
    void changed();

private:
    void bind();
    // The rows and every text follow the report, the language and the gym.
    void update();
    ReportRowsModel::MakeRow rowMaker() const;
    bool english() const;
    void moveMonth(int months);
    void readMemberNames();
    static QCoro::Task<> runRefresh(QPointer<ReportPageController> self, std::function<QCoro::Task<void>()> work);

    QObject* app_ = nullptr;
    frame::ProviderContainer* c_ = nullptr;
    QString page_;
    ReportBinding binding_;
    QList<QMetaObject::Connection> links_;
    bool refreshing_ = false;
    ReportRowsModel rows_;
    // Local names of the custom-price rows' members, deleted ones included.
    QHash<QString, QString> memberNames_;
    quint64 namesGeneration_ = 0;
};

}  // namespace korvane::accounts

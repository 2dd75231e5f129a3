/*
 * Carries visits from raw records to what QML binds to. todayEntries() makes finished rows, the
 * model serves them by role, and the controller owns the model along with the lists, context and
 * language behind it. The model object stays the same for the controller's life and only its rows
 * are reset, while the texts renew through the changed signal.
 */
#pragma once
// Today at the desk: the people-today count, the split by gender and the day's visits
// (check-ins and drop-ins together, newest first) as the check-in screen shows them.
#include "app/frame/gym_context.h"
#include "app/members/data/today_visits.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QObject>
#include <QPointer>

namespace korvane::membersviews {

QString peopleTodayText(const frame::GymContext& ctx, qint64 count, bool english);
QString genderSplitText(const frame::GymContext& ctx, const members::GenderSplit& split, bool english);

// One row shape for both kinds of visit; fields that belong to the other kind stay empty. The
// texts are already in their final language and digits, so switching either needs new entries.
struct TodayEntry {
    bool dropIn = false;
    QString name;  // check-ins: the member's name (avatar initials)
    QString title, subtitle;
    QString trailing;  // drop-ins: the amount
    QString resultLabel, resultRole;
    bool exception = false;
    qint64 atMicros = 0;
    QVariantMap toMap() const;
};
// `gymCurrency`: for entries without their own currency.
QList<TodayEntry> todayEntries(const QList<members::TodayCheckin>& checkins, const QList<db::DailyEntryRow>& dropIns,
                               const frame::GymContext& ctx, bool english, const QString& gymCurrency);

class TodayEntriesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    // Each role needs a name in roleNames() that is also a key of TodayEntry::toMap().
    enum Role {
        DropInRole = Qt::UserRole + 1,
        NameRole,
        TitleRole,
        SubtitleRole,
        TrailingRole,
        ResultLabelRole,
        ResultColorRole,  // "resultRole": the theme colour role of the result
        ExceptionRole,
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void reset(const QList<TodayEntry>& rows);

private:
    // Kept as maps, so data() only looks up a key and formats nothing.
    QList<QVariantMap> rows_;
};

class TodayController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString peopleText READ peopleText NOTIFY changed)
    Q_PROPERTY(QString splitText READ splitText NOTIFY changed)
    Q_PROPERTY(bool hasVisits READ hasVisits NOTIFY changed)
    Q_PROPERTY(QObject* entries READ entries CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit TodayController(QObject* parent = nullptr);
    ~TodayController() override;
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    // Tests and renderings: fixed lists.
    void show(QList<members::TodayCheckin> checkins, QList<db::DailyEntryRow> dropIns, frame::GymContext ctx,
              bool english, QString gymCurrency);

    QString peopleText() const { return people_; }
    QString splitText() const { return split_; }
    // Follows the people count from the gender split, not the number of rows.
    bool hasVisits() const { return count_ > 0; }
    QObject* entries() { return &entries_; }
    QVariantMap texts() const;

signals:
    void changed();

private:
    void rebuild();
    void refresh();
    QObject* app_ = nullptr;
    // Null until setApp() finds a container; each reload puts a new source here.
    std::unique_ptr<members::TodayVisits> visits_;
    QList<members::TodayCheckin> checkins_;
    QList<db::DailyEntryRow> dropIns_;
    // Unset until the first load or show(); refresh() does nothing before that.
    std::optional<frame::GymContext> ctx_;
    bool english_ = false;
    QString currency_;
    QString people_, split_;
    qint64 count_ = 0;
    TodayEntriesModel entries_;
    // Stored so that the first load and each provider's change run the same steps.
    std::function<void()> reload_;
};

}  // namespace korvane::membersviews

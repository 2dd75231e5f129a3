#pragma once
// The Members tab: the local list with its search and filter chips, each row's texts
// and marks, and which of the body's states shows.
#include "app/frame/gym_context.h"
#include "app/members/data/members_filter.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace korvane::membersviews {

struct MemberTileView {
    QString id, name, subtitle, photoPath;
    bool needsFix = false, dormant = false, noPhone = false;
    QVariantMap chip;
    QVariantMap toMap() const;
};
MemberTileView memberTileView(const members::MemberListItem& item, const frame::GymContext& ctx, bool english);

// Which optional chips the unfiltered list calls for (a selected chip always stays).
struct OptionalChips {
    bool noGender = false, noPhone = false, dormant = false;
    bool operator==(const OptionalChips&) const = default;
};
OptionalChips optionalChips(const QList<members::MemberListItem>& all, const members::MembersFilter& filter);

class MemberTilesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void reset(QList<QVariantMap> rows);

private:
    QList<QVariantMap> rows_;
};

class MembersListController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    // "loading", "failure", "list", "noMatch", "empty"
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QObject* rows READ rows CONSTANT)
    Q_PROPERTY(int status READ status NOTIFY changed)
    Q_PROPERTY(int gender READ gender NOTIFY changed)
    Q_PROPERTY(bool noPhoneOnly READ noPhoneOnly NOTIFY changed)
    Q_PROPERTY(bool dormantOnly READ dormantOnly NOTIFY changed)
    Q_PROPERTY(QVariantList statusChips READ statusChips NOTIFY changed)
    Q_PROPERTY(QVariantList genderChips READ genderChips NOTIFY changed)
    Q_PROPERTY(bool showNoPhoneChip READ showNoPhoneChip NOTIFY changed)
    Q_PROPERTY(bool showDormantChip READ showDormantChip NOTIFY changed)
    Q_PROPERTY(QString noMatchText READ noMatchText NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit MembersListController(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    // Tests and renderings: a fixed list.
    void setList(QList<members::MemberListItem> items, frame::GymContext ctx, bool english);
    void setFailed(bool english);

    QString body() const;
    QObject* rows() { return &rows_; }
    MemberTilesModel& tiles() { return rows_; }
    int status() const { return int(filter_.status); }
    int gender() const { return int(filter_.gender); }
    bool noPhoneOnly() const { return filter_.noPhoneOnly; }
    bool dormantOnly() const { return filter_.dormantOnly; }
    QVariantList statusChips() const;
    QVariantList genderChips() const;
    bool showNoPhoneChip() const { return chips_.noPhone; }
    bool showDormantChip() const { return chips_.dormant; }
    QString noMatchText() const;
    QVariantMap texts() const;

    Q_INVOKABLE void setQuery(const QString& text);
    Q_INVOKABLE void setStatus(int value);
    Q_INVOKABLE void setGender(int value);
    Q_INVOKABLE void toggleNoPhone();
    Q_INVOKABLE void toggleDormant();

signals:
    void changed();

private:
    void refilter();

    QObject* app_ = nullptr;
    bool loaded_ = false, failed_ = false, english_ = false;
    std::optional<frame::GymContext> ctx_;
    QList<members::MemberListItem> all_;
    members::MembersFilter filter_;
    OptionalChips chips_;
    int shown_ = 0;
    MemberTilesModel rows_;
};

}  // namespace korvane::membersviews

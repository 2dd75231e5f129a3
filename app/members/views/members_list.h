#pragma once
// The Members tab: the local list with its search and filter chips, each row's texts
// and marks, and which of the body's states shows.
#include "app/frame/gym_context.h"
#include "app/members/data/members_filter.h"
#include "app/members/data/members_providers.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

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

// The rows the list shows: the members of one loaded list that pass the filter, made
// into tiles only when the view asks for them (the visible few).
struct MemberRows {
    QList<members::MemberListItem> all;
    QList<qsizetype> shown;  // indexes into `all`, in list order
    std::optional<frame::GymContext> ctx;
    bool english = false;
};

// One finished filtering: what the screen shows for one list and one filter.
struct MembersListShown {
    MemberRows rows;
    OptionalChips chips;
    QString query;
};
MembersListShown membersListShown(const QList<members::MemberListItem>& all, const members::MembersFilter& filter,
                                  const frame::GymContext& ctx, bool english);

class MemberTilesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        MemberIdRole = Qt::UserRole + 1,
        NameRole,
        SubtitleRole,
        PhotoPathRole,
        NeedsFixRole,
        DormantRole,
        NoPhoneRole,
        ChipRole,
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    MemberTileView tile(int row) const;
    qsizetype total() const { return rows_.all.size(); }
    // Takes the new rows, as removals and insertions of the rows that changed, and hands
    // the old ones back, so the caller decides where they are freed.
    MemberRows replace(MemberRows rows);

private:
    MemberRows rows_;
    // A view asks for each role of a row in turn; the row's tile is made once for them.
    mutable int cachedRow_ = -1;
    mutable MemberTileView cached_;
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
    ~MembersListController() override;
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    using Loader = std::function<QCoro::Task<QList<members::MemberListItem>>()>;
    // Loads the list now and again after writes to the members' tables, spaced out while
    // `syncing` says a sync runs. `english` and `ctx` are read whenever a text is made, so
    // the texts follow the app language also before the first load.
    void follow(db::AppDatabase& database, Loader loader, std::function<frame::GymContext()> ctx,
                std::function<bool()> english, std::function<bool()> syncing = {});
    // Shows the app's shared list: at once when it is already loaded, then each new one.
    void watch(members::MembersListState& list, std::function<frame::GymContext()> ctx, std::function<bool()> english);
    // Tests and renderings: a fixed list.
    void setList(QList<members::MemberListItem> items, frame::GymContext ctx, bool english);
    void setFailed(bool english);
    // Lists longer than this are filtered on the thread pool; shorter ones at once.
    void setInlineLimit(qsizetype limit) { inlineLimit_ = limit; }
    // Filterings whose result reached the screen, and those dropped for a newer list or filter.
    int resultsShown() const { return resultsShown_; }
    int resultsDropped() const { return resultsDropped_; }
    bool filtering() const { return running_; }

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
    // The app language or the gym's digits changed: every text and row again, without a reload.
    void refreshTexts();

    Q_INVOKABLE void setQuery(const QString& text);
    Q_INVOKABLE void setStatus(int value);
    Q_INVOKABLE void setGender(int value);
    Q_INVOKABLE void toggleNoPhone();
    Q_INVOKABLE void toggleDormant();

signals:
    void changed();

private:
    void refilter();
    void startFiltering();
    void show(MembersListShown shown);
    bool english() const { return language_ ? language_() : english_; }

    QObject* app_ = nullptr;
    std::function<bool()> language_;
    std::function<frame::GymContext()> context_;
    bool loaded_ = false, failed_ = false, english_ = false;
    std::optional<frame::GymContext> ctx_;
    QList<members::MemberListItem> all_;
    members::MembersFilter filter_;
    OptionalChips chips_;
    int shown_ = 0;
    QString shownQuery_;
    MemberTilesModel rows_;
    qsizetype inlineLimit_ = 500;
    quint64 generation_ = 0;  // bumped on every new list, filter or context
    bool running_ = false;    // a filtering is on the pool
    int resultsShown_ = 0;
    int resultsDropped_ = 0;
};

}  // namespace korvane::membersviews

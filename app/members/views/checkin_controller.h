#pragma once
// The check-in screen's state and every decision it makes: the three modes, the hidden
// reader field's buffer and Enter, the one check-in at a time, the result panel's
// actions and its auto-dismiss. The QML lays out and forwards events.
#include "app/frame/provider.h"
#include "app/frame/timers.h"
#include "app/members/data/match_finder.h"
#include "app/members/data/members_filter.h"
#include "app/members/data/members_providers.h"
#include "app/members/views/add_phone_sheet.h"
#include "app/members/views/checkin_rules.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QObject>
#include <QPointer>

namespace korvane::membersviews {

enum class CheckinMode { qr = 0, number = 1, name = 2 };

inline constexpr int kAllowedDismissMs = 4000;
inline constexpr int kRefusedDismissMs = 6000;
inline constexpr int kNameMatchLimit = 30;

// What the screen needs from the rest of the app; made from the container in the app,
// filled with fakes in tests.
struct CheckinPorts {
    std::function<QCoro::Task<members::CheckinOutcome>(QString, db::CheckinMethod)> checkIn;
    std::function<QCoro::Task<members::CheckinOutcome>(members::CheckinOutcome)> allowUpcoming;
    // The app's members list, read when the name search first needs it (that starts its loading).
    std::function<members::MembersListState*()> membersList;
    frame::TimerService* timers = nullptr;
    BoolPreference* readerMode = nullptr;
    BoolPreference* expiredSound = nullptr;
    CheckinSoundPlayer* sound = nullptr;
    std::function<frame::GymContext()> gymContext;
    std::function<QString()> language;  // "ar" or "en"
    std::function<bool()> notCheckinRole;
    std::function<void(const QString&)> showMessage;
    std::function<void()> success = successFeedback;
    std::function<void()> refusal = refusalFeedback;
    AddPhonePorts addPhone;  // the add-phone form inside the result
};
CheckinPorts checkinPortsOf(frame::ProviderContainer& c);

// The name search's matches (avatar, name, number, status chip).
class MemberMatchModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { MemberIdRole = Qt::UserRole + 1, NameRole, NumberRole, PhotoRole, ChipRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The rows shown now: rows that stay the same are left as they are.
    void reset(QList<QVariantMap> rows);

private:
    QList<QVariantMap> rows_;
};

class CheckinController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(int mode READ modeIndex NOTIFY changed)
    Q_PROPERTY(bool readerMode READ readerMode NOTIFY changed)
    Q_PROPERTY(bool readerModeActive READ readerModeActive NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool hasOutcome READ hasOutcome NOTIFY changed)
    Q_PROPERTY(int outcomeSerial READ outcomeSerial NOTIFY changed)
    Q_PROPERTY(QVariantMap panel READ panel NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString readerText READ readerText NOTIFY changed)
    Q_PROPERTY(QString nameQuery READ nameQuery NOTIFY changed)
    Q_PROPERTY(QString nameMessage READ nameMessage NOTIFY changed)
    Q_PROPERTY(bool notCheckinRole READ notCheckinRole NOTIFY changed)
    Q_PROPERTY(bool tabVisible READ tabVisible WRITE setTabVisible NOTIFY changed)
    Q_PROPERTY(QObject* matches READ matches CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit CheckinController(QObject* parent = nullptr);
    ~CheckinController() override;

    QObject* app() const { return app_; }
    void setApp(QObject* app);
    // Tests and screen renderings: the ports directly.
    void setPorts(CheckinPorts ports);

    CheckinMode mode() const { return mode_; }
    int modeIndex() const { return int(mode_); }
    bool readerMode() const;
    bool readerModeActive() const { return mode_ == CheckinMode::qr && readerMode(); }
    bool busy() const { return busy_; }
    bool hasOutcome() const { return outcome_.has_value(); }
    const std::optional<members::CheckinOutcome>& outcome() const { return outcome_; }
    int outcomeSerial() const { return serial_; }
    QVariantMap panel() const;
    QString errorText() const { return errorText_; }
    QString readerText() const { return readerText_; }
    QString nameQuery() const { return nameQuery_; }
    QString nameMessage() const;
    bool notCheckinRole() const;
    bool tabVisible() const { return tabVisible_; }
    void setTabVisible(bool visible);
    QObject* matches() { return &matches_; }
    MemberMatchModel& matchModel() { return matches_; }
    // Lists longer than this are searched on the thread pool; shorter ones at once.
    void setInlineSearchLimit(qsizetype limit) { finder_.setInlineLimit(limit); }
    bool searching() const { return finder_.searching(); }
    QVariantMap texts() const;
    const AddPhonePorts& addPhonePorts() const { return ports_.addPhone; }
    bool dismissPending() const { return dismissTimer_ && dismissTimer_->isActive(); }

    // The one road to a check-in; returns once it has ended.
    QCoro::Task<> submit(QString code, db::CheckinMethod method);
    QCoro::Task<> allowException();
    Q_INVOKABLE void submitNumber(const QString& text);
    Q_INVOKABLE void submitMember(const QString& memberId);
    Q_INVOKABLE void allowExceptionNow();

    // The hidden reader field: each edit is buffered, Enter submits the buffer.
    Q_INVOKABLE void readerEdited(const QString& text);
    Q_INVOKABLE void readerEnter();
    void onReaderSubmitted(const QString& text);

    Q_INVOKABLE void setMode(int mode);
    Q_INVOKABLE void setReaderModeOn(bool on);
    Q_INVOKABLE void setNameQuery(const QString& text);
    Q_INVOKABLE void startAutoDismiss(int ms = kAllowedDismissMs);
    Q_INVOKABLE void dismissResult();
    // Result panel events.
    Q_INVOKABLE void panelPressed();
    Q_INVOKABLE void panelTapped();
    Q_INVOKABLE void phoneSaved();
    Q_INVOKABLE void phonePromptSkipped();
    Q_INVOKABLE void renew();
    Q_INVOKABLE void openMemberPage();
    // The check-in role's way out of the kiosk: its settings (and sign-out) page.
    Q_INVOKABLE void openSettings();
    // The reader field lost the focus and no other control took it.
    Q_INVOKABLE void readerFocusLost(bool anotherControlHasFocus);
    // A sheet of the screen closed: the focus it held went nowhere the reader can see.
    Q_INVOKABLE void overlayClosed();
    // The screen goes away: steps after an awaited call are dropped.
    Q_INVOKABLE void screenClosed();
    // Screen renderings: shows an outcome as if a check-in had answered it.
    void showOutcome(members::CheckinOutcome outcome);

signals:
    void changed();
    void focusReaderRequested();
    void dropFocusRequested();
    void clearInputsRequested();
    void routeRequested(const QString& location);
    // A location that replaces the current pages (another tab's root).
    void locationRequested(const QString& location);
    void namedRouteRequested(const QString& name, const QVariantMap& params);

private:
    QCoro::Task<> submitDetached(QString code, db::CheckinMethod method);
    void afterAllowed(bool readerTest);
    void promptClosed();
    void retakeReaderFocus();
    void refreshMatches();
    void showMatches(const QList<members::MemberListItem>& items, const QList<qsizetype>& hits);
    void clearMatches();
    void watchMembers();
    void takeMembers();
    void failed(std::exception_ptr error);
    bool english() const;

    QObject* app_ = nullptr;
    CheckinPorts ports_;
    bool hasPorts_ = false;
    bool shown_ = true;
    bool tabVisible_ = true;
    CheckinMode mode_ = CheckinMode::qr;
    bool busy_ = false;
    std::optional<members::CheckinOutcome> outcome_;
    int serial_ = 0;
    bool promptHidden_ = false;
    bool promptPending_ = false;
    std::unique_ptr<frame::TimerHandle> dismissTimer_;
    QString errorText_;
    QString readerText_;
    QString nameQuery_;
    QPointer<members::MembersListState> membersList_;
    QList<members::MemberListItem> members_;
    bool membersLoaded_ = false;
    MemberMatchModel matches_;
    members::MatchFinder finder_;
};

}  // namespace korvane::membersviews

#pragma once
// The member form (new and edit): checks on save, the duplicate refusal, and the write
// through the members repository. The QML lays out the fields.
#include "app/frame/gym_context.h"
#include "app/members/data/match_finder.h"
#include "app/members/data/members_providers.h"
#include "app/members/data/members_repository.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantMap>

namespace korvane::membersviews {

struct MemberFormPorts {
    std::function<QCoro::Task<std::optional<members::MemberDetail>>(QString)> load;
    std::function<QCoro::Task<std::optional<members::DuplicateHit>>(bool, bool, std::optional<QString>, QString,
                                                                    std::optional<QString>)>
        findDuplicate;
    std::function<QCoro::Task<QString>(members::MemberEditInput)> create;
    std::function<QCoro::Task<void>(QString, members::MemberEditInput)> update;
    std::function<QString()> language;
    std::function<QString()> country;
    std::function<void(const QString&)> showMessage;
    std::function<members::MembersListState*()> membersList;  // the app's members list, for suggestions
    std::function<frame::GymContext()> gymContext;
    // A gallery picture copied into the app's folder; none when nothing was picked.
    std::function<QCoro::Task<std::optional<QString>>()> pickPhoto;
};

inline constexpr int kNameSuggestionLimit = 6;

class MemberFormController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString memberId READ memberId WRITE setMemberId NOTIFY changed)
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString phone READ phone NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(int gender READ genderIndex NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY changed)
    Q_PROPERTY(QString genderError READ genderError NOTIFY changed)
    Q_PROPERTY(QString formError READ formError NOTIFY changed)
    Q_PROPERTY(QString needsFixText READ needsFixText NOTIFY changed)
    Q_PROPERTY(QVariantMap duplicate READ duplicate NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY changed)
    Q_PROPERTY(QString birthDate READ birthDate NOTIFY changed)
    Q_PROPERTY(QString birthDateText READ birthDateText NOTIFY changed)
    Q_PROPERTY(bool nameFocused READ nameFocused WRITE setNameFocused NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QString photoPath READ photoPath NOTIFY changed)
    // The gym's country: the phone field's dial code and every phone rule of the form.
    Q_PROPERTY(QString country READ country NOTIFY changed)
public:
    explicit MemberFormController(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    QString memberId() const { return id_; }
    void setMemberId(const QString& id);
    void setPorts(MemberFormPorts ports);

    bool editing() const { return !id_.isEmpty(); }
    bool loaded() const { return loaded_; }
    QString name() const { return name_; }
    QString phone() const { return phone_; }
    QString notes() const { return notes_; }
    int genderIndex() const { return gender_ ? (*gender_ == db::Gender::m ? 0 : 1) : -1; }
    QString nameError() const { return nameError_; }
    QString phoneError() const { return phoneError_; }
    QString genderError() const { return genderError_; }
    QString formError() const { return formError_; }
    QString needsFixText() const;
    QVariantMap duplicate() const;
    bool saving() const { return saving_; }
    QVariantMap texts() const;
    QVariantList suggestions() const;
    QString birthDate() const { return birthDate_.value_or(QString()); }
    QString birthDateText() const;
    bool nameFocused() const { return nameFocused_; }
    void setNameFocused(bool f);
    QString photoPath() const { return photoPath_.value_or(QString()); }
    QString country() const { return ports_.country ? ports_.country() : QStringLiteral("SY"); }

    QCoro::Task<> load();
    // Lists longer than this are searched on the thread pool; shorter ones at once.
    void setInlineSearchLimit(qsizetype limit) { finder_.setInlineLimit(limit); }
    bool searching() const { return finder_.searching(); }
    // A suggestion tapped: the sheet shows that member as a name duplicate, not kept.
    Q_INVOKABLE void showSuggestion(const QString& memberId);
    // Checks, refuses duplicates, writes; returns once done.
    QCoro::Task<> save();
    Q_INVOKABLE void saveNow();
    Q_INVOKABLE void setName(const QString& text);
    Q_INVOKABLE void setPhone(const QString& text);
    Q_INVOKABLE void setNotes(const QString& text) { notes_ = text; }
    Q_INVOKABLE void setBirthDate(const QString& isoDate);
    // Opens the date picker (a CalendarPickerModel) on the birth-date range.
    Q_INVOKABLE void openBirthDatePicker(QObject* pickerModel) const;
    Q_INVOKABLE void chooseGender(int index);
    Q_INVOKABLE void screenClosed() { shown_ = false; }
    // The photo sheet: a picked picture becomes the form's photo; nothing is written
    // until the form is saved.
    QCoro::Task<> pickPhoto();
    Q_INVOKABLE void pickPhotoNow();
    Q_INVOKABLE void removePhoto();

signals:
    void changed();
    void openMemberRequested(const QString& memberId, bool replaceForm);
    void closeRequested();
    void duplicateFound();

private:
    bool validate();
    bool english() const;
    void takeMembers();
    void searchSuggestions();
    std::optional<QString> normalizedPhone() const;

    QObject* app_ = nullptr;
    MemberFormPorts ports_;
    QString id_;
    bool loaded_ = true, shown_ = true, saving_ = false;
    QString name_, phone_, notes_;
    std::optional<QString> birthDate_, photoPath_;
    std::optional<db::Gender> gender_;
    std::optional<db::MemberRow> loadedRow_;
    std::optional<members::DuplicateHit> duplicate_;
    std::optional<members::DuplicateHit> sheet_;
    QPointer<members::MembersListState> membersList_;
    QList<members::MemberListItem> members_;
    // The last finished search: the list it ran over and where its matches stand.
    QList<members::MemberListItem> searched_;
    QList<qsizetype> hits_;
    members::MatchFinder finder_;
    bool nameFocused_ = false;
    QString nameError_, phoneError_, genderError_, formError_;
};

}  // namespace korvane::membersviews

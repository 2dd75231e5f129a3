#pragma once
// The owner's card settings page: what it shows (the settings as pending or stored, the
// gym's templates, the gym identity, the preview on a fictional member) and its actions.
// Saves and the upload go through CardSettingsState; the QML lays out and binds.
#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

#ifndef Q_MOC_RUN
#include "app/cards/core/card_template.h"
#include "app/cards/data/card_settings_state.h"
#include "app/cards/views/card_face.h"
#endif
#include "app/frame/provider.h"

namespace korvane::cards {

// One stored template as the page lists it.
struct CardTemplateChoice {
    QString id;
    QString name;
    QString definition;
    bool isDefault = false;
    bool operator==(const CardTemplateChoice&) const = default;
};

inline constexpr const char* kSampleMemberId = "00000000-0000-4000-8000-000000001042";
inline constexpr const char* kSampleMembershipNumber = "1061";

// The ten colours offered, in the order shown.
const QStringList& brandColourPresets();

// The row the settings choose: the row of `templateId`, else the default row; none
// without either.
std::optional<CardTemplateChoice> selectedTemplateRow(const QList<CardTemplateChoice>& rows, const QString& templateId);
// What the preview draws: the chosen row's definition, else the built-in for the id.
CardTemplate previewTemplateOf(const QList<CardTemplateChoice>& rows, const QString& templateId);

// The gym the page draws for: name, phone, locale and logo address (empty without a session).
struct CardSettingsGym {
    QString name;
    std::optional<QString> phone;
    QString locale;
    std::optional<QString> logoUrl;
    bool operator==(const CardSettingsGym&) const = default;
};

// The fictional member of the previews with the gym's values and the settings shown.
CardBindings sampleCardBindings(const CardSettingsGym& gym, const server::CardSettings& shown, bool english);

class CardSettingsPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY appChanged)
    // The preview's card (a CardFace): the sample member on the template and settings shown.
    Q_PROPERTY(QVariant previewFace READ previewFace NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QVariantList templates READ templates NOTIFY changed)
    Q_PROPERTY(QVariantList presets READ presets NOTIFY changed)
    Q_PROPERTY(bool accentLogo READ accentLogo NOTIFY changed)
    Q_PROPERTY(bool showPhone READ showPhone NOTIFY changed)
    Q_PROPERTY(bool autoSendOnJoin READ autoSendOnJoin NOTIFY changed)
    Q_PROPERTY(bool resendOnRenewal READ resendOnRenewal NOTIFY changed)
    Q_PROPERTY(bool identityOn READ identityOn NOTIFY changed)
    Q_PROPERTY(QString swatchColour READ swatchColour NOTIFY changed)
    Q_PROPERTY(QString colourText READ colourText NOTIFY changed)
    Q_PROPERTY(QString colourError READ colourError NOTIFY changed)
    Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
    Q_PROPERTY(QString logoSubtitle READ logoSubtitle NOTIFY changed)
    Q_PROPERTY(QString logoSource READ logoSource NOTIFY changed)
    Q_PROPERTY(QString monogram READ monogram NOTIFY changed)
    Q_PROPERTY(QString previewLabel READ previewLabel NOTIFY changed)
public:
    explicit CardSettingsPage(QObject* parent = nullptr);

    QObject* app() const { return app_; }
    void setApp(QObject* app);

    CardSettingsState& state() { return *state_; }
    const QList<CardTemplateChoice>& templateRows() const { return rows_; }
    const CardSettingsGym& gym() const { return gym_; }
    CardTemplate previewTemplate() const;
    CardBindings sampleBindings() const;
    const std::optional<QImage>& logoImage() const { return logo_; }
    QVariant previewFace() const;

    QVariantMap texts() const;
    QVariantList templates() const;
    QVariantList presets() const;
    bool accentLogo() const { return state_->shown().accentLogo; }
    bool showPhone() const { return state_->shown().showPhone; }
    bool autoSendOnJoin() const { return state_->shown().autoSendOnJoin; }
    bool resendOnRenewal() const { return state_->shown().resendOnRenewal; }
    bool identityOn() const { return state_->shown().brandColor.has_value(); }
    QString swatchColour() const;
    QString colourText() const { return state_->colourText(); }
    QString colourError() const { return state_->colourError(); }
    bool uploading() const { return state_->uploading() || picking_; }
    QString logoSubtitle() const;
    QString logoSource() const { return logoSource_; }
    QString monogram() const;
    QString previewLabel() const;

    Q_INVOKABLE void selectTemplate(const QString& templateId);
    Q_INVOKABLE void setAccentLogo(bool on) { state_->setAccentLogo(on); }
    Q_INVOKABLE void setShowPhone(bool on) { state_->setShowPhone(on); }
    Q_INVOKABLE void setAutoSendOnJoin(bool on) { state_->setAutoSendOnJoin(on); }
    Q_INVOKABLE void setResendOnRenewal(bool on) { state_->setResendOnRenewal(on); }
    Q_INVOKABLE void setGymIdentity(bool on) { state_->setGymIdentity(on); }
    Q_INVOKABLE void pickColour(const QString& code) { state_->pickColour(code); }
    // Enter in the colour code field.
    Q_INVOKABLE void applyColourCode(const QString& text) { state_->applyColourCode(text); }
    Q_INVOKABLE void editColourText(const QString& text) { state_->setColourText(text); }
    // The field lost focus: a code that is not blank is read as if entered.
    Q_INVOKABLE void leaveColourField(const QString& text);
    // "Upload image": the file chooser, then the checked upload.
    Q_INVOKABLE void uploadLogo() { chooseAndUpload(); }
    QCoro::Task<> chooseAndUpload();

signals:
    void appChanged();
    void changed();

private:
    bool english() const;
    void readGym();
    void setLogo(std::optional<QImage> logo);

    QPointer<QObject> app_;
    frame::ProviderContainer* container_ = nullptr;
    CardSettingsState* state_;
    QList<CardTemplateChoice> rows_;
    CardSettingsGym gym_;
    std::optional<QImage> logo_;
    QString logoSource_;
    bool picking_ = false;
};

}  // namespace korvane::cards

#pragma once
// The card settings page's state and every decision it makes: the settings shown (a
// pending value before the stored one), the saves (one at a time, in the order made),
// the gym identity's colour code, and the logo upload. The page lays out and binds.
#include "app/cards/data/card_logo_cache.h"
#include "app/frame/provider.h"
#include "app/server/models.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <optional>

namespace korvane::cards {

inline constexpr qint64 kLogoMaxBytes = 2 * 1024 * 1024;

// "#RRGGBB" in capitals from a typed code ("1e64e6", " #1e64e6 "); none when it is not one.
std::optional<QString> brandColourFromCode(const QString& typed);

// What the page needs from the rest of the app; made from the container in the app.
struct CardSettingsPorts {
    std::function<QCoro::Task<server::Gym>(server::CardSettings)> save;
    std::function<QCoro::Task<server::Gym>(QString)> upload;
    std::function<void()> refreshSession;  // started, not waited for
    std::function<QCoro::Task<>(server::Gym)> replaceGym;
    std::function<std::optional<QString>()> logoUrl;  // the session gym's
    std::function<void()> logoChanged;                // the logo image is to be loaded again
    std::function<void(const QString&)> showMessage;  // queued behind one already shown
    std::function<bool()> english;
    CardLogoCache* logoCache = nullptr;
};
CardSettingsPorts cardSettingsPortsOf(frame::ProviderContainer& c);

class CardSettingsState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap settings READ settingsMap NOTIFY changed)
    Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
    Q_PROPERTY(QString colourText READ colourText NOTIFY changed)
    Q_PROPERTY(QString colourError READ colourError NOTIFY changed)
public:
    explicit CardSettingsState(QObject* parent = nullptr);

    // The app: the ports of the container, and the stored settings of its gyms row.
    void setContainer(frame::ProviderContainer& c);
    // Tests: the ports directly; the stored settings are then given with setStored.
    void setPorts(CardSettingsPorts ports);
    void setStored(std::optional<server::CardSettings> stored);

    // The pending value, else the stored one, else the defaults.
    server::CardSettings shown() const;
    QVariantMap settingsMap() const;
    bool uploading() const { return uploading_; }
    bool saving() const { return saving_; }
    QString colourText() const { return colourText_; }
    QString colourError() const { return colourError_; }

    // Every control: shows `settings` at once and queues its save behind earlier ones.
    void saveCardSettings(server::CardSettings settings);

    Q_INVOKABLE void selectTemplate(const QString& templateId);
    Q_INVOKABLE void setAccentLogo(bool on);
    Q_INVOKABLE void setShowPhone(bool on);
    Q_INVOKABLE void setAutoSendOnJoin(bool on);
    Q_INVOKABLE void setResendOnRenewal(bool on);
    Q_INVOKABLE void setGymIdentity(bool on);
    Q_INVOKABLE void pickColour(const QString& code);
    Q_INVOKABLE void setColourText(const QString& text);
    // Enter in the colour code field; false when the code was refused.
    Q_INVOKABLE bool applyColourCode(const QString& text);
    // A picked logo file: checked, uploaded, then the cached logos evicted.
    QCoro::Task<> uploadGymLogo(QString filePath);

signals:
    void changed();

private:
    QCoro::Task<> drainSaves();
    void showChanged(const server::CardSettings& before);
    bool english() const { return ports_.english && ports_.english(); }
    void tell(const QString& text) const;
    QString failureText(const std::exception_ptr& error) const;

    CardSettingsPorts ports_;
    std::optional<server::CardSettings> stored_;
    std::optional<server::CardSettings> pending_;
    std::deque<server::CardSettings> queue_;
    bool saving_ = false;
    bool uploading_ = false;
    QString colourText_, colourError_;
};

}  // namespace korvane::cards

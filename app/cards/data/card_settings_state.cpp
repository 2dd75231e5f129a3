/*
 * Lets the card settings page show a change before the server has confirmed it: the change becomes
 * the pending value, is queued, and is sent by a single drain loop whose answer becomes the stored
 * value. Stored settings also arrive from a watch on the gyms table. Both routes go through
 * showChanged, which moves the colour field along and signals the page. The coroutines copy the
 * ports and hold a QPointer to the object, because it may be destroyed while a request runs.
 */
#include "app/cards/data/card_settings_state.h"

#include "app/cards/data/card_service.h"
#include "app/cards/data/card_texts.h"
#include "app/frame/frame_providers.h"
#include "app/frame/gym_context.h"
#include "app/server/session/session_providers.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

namespace korvane::cards {

// So " 1e64e6 " becomes "#1E64E6", while "#1e6" gives none. Empty text gets no "#" and fails the
// pattern.
std::optional<QString> brandColourFromCode(const QString& typed)
{
    QString code = typed.trimmed().toUpper();
    if (!code.isEmpty() && !code.startsWith(QLatin1Char('#'))) code.prepend(QLatin1Char('#'));
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-F]{6}$"));
    if (!hex.match(code).hasMatch()) return std::nullopt;
    return code;
}

namespace {

session::SessionController* boundSession(frame::ProviderContainer& c)
{
    try {
        return &session::sessionController(c);
    } catch (const frame::ProviderError&) {
        return nullptr;  // no session code in this container
    }
}

std::optional<server::CardSettings> cardSettingsOfRows(const QList<db::ResultRow>& rows)
{
    if (rows.isEmpty()) return std::nullopt;
    const db::SqlValue v = rows.first().value(u"settings");
    const auto* text = std::get_if<QString>(&v);
    if (!text) return server::CardSettings{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    try {
        return server::GymSettings::fromJson(doc.object()).card;
    } catch (...) {
        return server::CardSettings{};
    }
}

}  // namespace

CardSettingsPorts cardSettingsPortsOf(frame::ProviderContainer& c)
{
    CardSettingsPorts p;
    // The ports keep this pointer, so the container must outlive them. The services are looked up
    // at each call, but the logo cache is read right here.
    frame::ProviderContainer* pc = &c;
    p.save = [pc](server::CardSettings s) { return pc->read(cardServiceProvider).saveSettings(std::move(s)); };
    p.upload = [pc](QString path) { return pc->read(cardServiceProvider).uploadLogo(std::move(path)); };
    p.refreshSession = [pc] {
        if (auto* s = boundSession(*pc)) {
            // Started and let go: the task takes the controller as a parameter, since a capture
            // would die with the temporary lambda, and it catches everything because nobody awaits
            // it.
            [](session::SessionController* s) -> QCoro::Task<> {
                try {
                    co_await s->refresh();
                } catch (...) {
                    // The session stays as it is; the next refresh tries again.
                }
            }(s);
        }
    };
    p.replaceGym = [pc](server::Gym gym) -> QCoro::Task<> {
        if (auto* s = boundSession(*pc)) co_await s->replaceGym(std::move(gym));
    };
    p.logoUrl = [pc]() -> std::optional<QString> {
        auto* s = boundSession(*pc);
        if (!s || !s->session()) return std::nullopt;
        return s->session()->gym.logoUrl;
    };
    p.showMessage = [pc](const QString& text) { pc->read(frame::messengerKeyProvider).enqueue(text); };
    p.english = [pc] { return pc->read(frame::localeProvider).state() == QLatin1String("en"); };
    p.logoCache = &c.read(cardLogoCacheProvider);
    return p;
}

CardSettingsState::CardSettingsState(QObject* parent) : QObject(parent) {}

void CardSettingsState::setContainer(frame::ProviderContainer& c)
{
    setPorts(cardSettingsPortsOf(c));
    db::AppDatabase& database = c.read(frame::appDatabaseProvider);
    const QSet<QString> tables{QStringLiteral("gyms")};
    const QString sql = QStringLiteral("SELECT settings FROM gyms ORDER BY id LIMIT 1");
    std::function<std::optional<server::CardSettings>(const QList<db::ResultRow>&)> read = cardSettingsOfRows;
    database.watchCustom(sql, {}, tables).map(read).listen(this, [this](const std::optional<server::CardSettings>& s) {
        setStored(s);
    });
}

void CardSettingsState::setPorts(CardSettingsPorts ports)
{
    ports_ = std::move(ports);
    emit changed();
}

void CardSettingsState::setStored(std::optional<server::CardSettings> stored)
{
    // Taken before the assignment, for showChanged to compare. While a value is pending both
    // readings are equal, so a new row does not disturb the colour field.
    const server::CardSettings before = shown();
    stored_ = std::move(stored);
    showChanged(before);
}

server::CardSettings CardSettingsState::shown() const
{
    if (pending_) return *pending_;
    if (stored_) return *stored_;
    return server::CardSettings{};
}

QVariantMap CardSettingsState::settingsMap() const
{
    return shown().toJson().toVariantMap();
}

// An unrelated change leaves a half-typed code alone, since the colour is the same before and
// after. When the colour becomes #1E64E6, a field reading "#1e64e6" stays as typed, while "1e64e6"
// is replaced.
void CardSettingsState::showChanged(const server::CardSettings& before)
{
    const server::CardSettings now = shown();
    if (now.brandColor != before.brandColor) {
        // The field follows a colour chosen elsewhere, unless it already reads it.
        const QString colour = now.brandColor.value_or(QString());
        if (colourText_.trimmed().toUpper() != colour) {
            colourText_ = colour;
            colourError_.clear();
        }
    }
    emit changed();
}

void CardSettingsState::tell(const QString& text) const
{
    if (ports_.showMessage) ports_.showMessage(text);
}

// The error must not be null, as rethrowing a null pointer is undefined; both callers check first.
// Only the offline text differs from cardErrorMessage.
QString CardSettingsState::failureText(const std::exception_ptr& error) const
{
    try {
        std::rethrow_exception(error);
    } catch (const server::ApiException& e) {
        if (e.code() == server::ApiErrorCode::network) return texts::settingsNeedInternet.pick(english());
    } catch (...) {
    }
    return cardErrorMessage(error, english());
}

// Each value is queued, even if a newer one follows. drainSaves runs up to its first await inside
// this call and sets saving_, so a change made during a save only joins the queue.
void CardSettingsState::saveCardSettings(server::CardSettings settings)
{
    const server::CardSettings before = shown();
    pending_ = settings;
    queue_.push_back(std::move(settings));
    showChanged(before);
    if (!saving_) drainSaves();
}

// Take change A, then B before A is answered: B is pending, so A's answer goes to stored_ while
// the page keeps showing B. When B's save ends, it matches the pending value and clears it.
QCoro::Task<> CardSettingsState::drainSaves()
{
    // One save at a time, in the order made: an older answer never lands after a newer one.
    QPointer<CardSettingsState> self(this);
    saving_ = true;
    while (self && !queue_.empty()) {
        const server::CardSettings settings = queue_.front();
        queue_.pop_front();
        const CardSettingsPorts ports = ports_;
        std::exception_ptr error;
        std::optional<server::Gym> gym;
        try {
            if (!ports.save) throw std::logic_error("no card service");
            gym = co_await ports.save(settings);
        } catch (...) {
            error = std::current_exception();
        }
        // Ahead of the self check, so a save that outlives this object still refreshes the
        // session.
        if (gym && ports.refreshSession) ports.refreshSession();
        if (!self) co_return;
        // A failure leaves stored_ untouched, so dropping the pending value below takes the page
        // back to the last stored settings.
        if (error) tell(failureText(error));
        const server::CardSettings before = shown();
        // The stored value as answered: the rewritten gyms row says the same, later.
        if (gym) stored_ = gym->settings.card;
        // A newer pending value, made while this save ran, stays.
        if (pending_ == settings) pending_.reset();
        showChanged(before);
    }
    if (self) {
        saving_ = false;
        emit changed();
    }
}

void CardSettingsState::selectTemplate(const QString& templateId)
{
    // Built on the shown value, a pending one included, because the whole settings object is sent.
    // A template picked and a switch flipped right after it both end up in the second save.
    server::CardSettings s = shown();
    s.templateId = templateId;
    saveCardSettings(s);
}

void CardSettingsState::setAccentLogo(bool on)
{
    server::CardSettings s = shown();
    s.accentLogo = on;
    saveCardSettings(s);
}

void CardSettingsState::setShowPhone(bool on)
{
    server::CardSettings s = shown();
    s.showPhone = on;
    saveCardSettings(s);
}

void CardSettingsState::setAutoSendOnJoin(bool on)
{
    server::CardSettings s = shown();
    s.autoSendOnJoin = on;
    saveCardSettings(s);
}

void CardSettingsState::setResendOnRenewal(bool on)
{
    server::CardSettings s = shown();
    s.resendOnRenewal = on;
    saveCardSettings(s);
}

void CardSettingsState::setGymIdentity(bool on)
{
    server::CardSettings s = shown();
    // An absent colour is what turns the identity off. Turning it on keeps a colour already set
    // and uses the fixed code only when there is none.
    s.brandColor = on ? std::optional<QString>(s.brandColor.value_or(QStringLiteral("#E61E32"))) : std::nullopt;
    saveCardSettings(s);
}

void CardSettingsState::pickColour(const QString& code)
{
    server::CardSettings s = shown();
    s.brandColor = code;
    saveCardSettings(s);
}

void CardSettingsState::setColourText(const QString& text)
{
    if (colourText_ == text) return;
    colourText_ = text;
    emit changed();
}

bool CardSettingsState::applyColourCode(const QString& text)
{
    colourText_ = text;
    const std::optional<QString> colour = brandColourFromCode(text);
    if (!colour) {
        colourError_ = texts::colourCodeInvalid.pick(english());
        // The code keeps its "#" at its start inside the Arabic sentence.
        if (!english()) colourError_.replace(QStringLiteral("#RRGGBB"), frame::bidiIsolate(QStringLiteral("#RRGGBB")));
        emit changed();
        return false;
    }
    colourError_.clear();
    pickColour(*colour);
    return true;
}

QCoro::Task<> CardSettingsState::uploadGymLogo(QString filePath)
{
    if (uploading_ || filePath.isEmpty()) co_return;
    const QFileInfo file(filePath);
    if (!file.isFile()) co_return;
    if (file.size() > kLogoMaxBytes) {
        tell(texts::logoTooLarge.pick(english()));
        co_return;
    }
    QPointer<CardSettingsState> self(this);
    const CardSettingsPorts ports = ports_;
    uploading_ = true;
    emit changed();
    // Read before the upload: replaceGym changes the session's gym, and the old address would be
    // lost.
    const std::optional<QString> oldUrl = ports.logoUrl ? ports.logoUrl() : std::nullopt;
    std::exception_ptr error;
    try {
        if (!ports.upload) throw std::logic_error("no card service");
        const server::Gym gym = co_await ports.upload(filePath);
        if (ports.logoCache) {
            // Both go before the session changes, because load() does not download while a file
            // exists. If the server reuses the address, the old picture would otherwise stay.
            ports.logoCache->evict(oldUrl);
            ports.logoCache->evict(gym.logoUrl);
        }
        if (ports.replaceGym) co_await ports.replaceGym(gym);
        if (ports.logoChanged) ports.logoChanged();
        if (ports.showMessage) ports.showMessage(texts::logoUploaded.pick(ports.english && ports.english()));
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (error) tell(failureText(error));
    // Reset after a failure too, or the guard at the top would refuse every later upload.
    uploading_ = false;
    emit changed();
}

}  // namespace korvane::cards

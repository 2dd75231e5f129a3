/*
 * Works the gym's WhatsApp link against the server and copies the outcome into the gym that the
 * session holds. The repository stores no link state: reads go through the session port, and each
 * request awaits the server before it touches the session, so a failed request changes nothing
 * there. Link state answers pass through applyToSession, while changes to the gym's own settings
 * pass through patchGym and take over the whole gym. The provider at the end wires the port to the
 * session controller and passes on the session's change signal.
 */
#include "app/settings/data/whatsapp_link.h"

#include "app/server/server_providers.h"
#include "app/server/session/session_providers.h"

namespace korvane::settings {

std::optional<QByteArray> decodeQrDataUrl(const QString& text)
{
    // For "data:image/png;base64,QUJD" the payload is "QUJD", which decodes to the three bytes
    // "ABC".
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    const QString payload = comma < 0 ? text : text.mid(comma + 1);
    const auto decoded =
        QByteArray::fromBase64Encoding(payload.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // An empty payload decodes without error to no bytes, so it has to be ruled out separately.
    if (!decoded || payload.trimmed().isEmpty()) return std::nullopt;
    return *decoded;
}

WhatsAppRepository::WhatsAppRepository(server::ApiClient& api, SessionGymPort session)
    : api_(api), session_(std::move(session))
{
}

std::optional<server::Gym> WhatsAppRepository::gym() const
{
    return session_.gym ? session_.gym() : std::nullopt;
}

server::GymWhatsApp WhatsAppRepository::current() const
{
    const auto g = gym();
    return g ? g->whatsapp : server::GymWhatsApp{};
}

QCoro::Task<server::GymWhatsApp> WhatsAppRepository::refresh()
{
    const server::GymWhatsApp answer = co_await api_.fetchWhatsApp();
    co_await applyToSession(answer);
    co_return answer;
}

QCoro::Task<server::WhatsAppLink> WhatsAppRepository::link()
{
    const server::WhatsAppLink link = co_await api_.linkWhatsApp();
    // Read after the await, so a change made to the session's gym during the request is kept and
    // only the status is replaced.
    server::GymWhatsApp next = current();
    next.status = link.status;
    co_await applyToSession(next);
    co_return link;
}

QCoro::Task<> WhatsAppRepository::unlink()
{
    co_await api_.unlinkWhatsApp();
    server::GymWhatsApp next = current();
    next.status = server::WhatsAppStatus::unlinked;
    // The link date belongs to the link that was just removed, so it goes together with the
    // status.
    next.linkedAt.reset();
    co_await applyToSession(next);
}

QCoro::Task<server::Gym> WhatsAppRepository::saveNumber(QString e164)
{
    // Built before the co_await: GCC cannot hold an initializer list across one.
    QJsonObject whatsapp;
    whatsapp.insert(QStringLiteral("number"), e164);
    QJsonObject body;
    body.insert(QStringLiteral("whatsapp"), whatsapp);
    co_return co_await patchGym(std::move(body));
}

QCoro::Task<server::Gym> WhatsAppRepository::setReceiptAutoSend(bool on)
{
    // Nested objects name just the one setting to change, as saveNumber does for the number.
    QJsonObject receipts;
    receipts.insert(QStringLiteral("auto_send"), on);
    QJsonObject settings;
    settings.insert(QStringLiteral("receipts"), receipts);
    QJsonObject body;
    body.insert(QStringLiteral("settings"), settings);
    co_return co_await patchGym(std::move(body));
}

QCoro::Task<server::Gym> WhatsAppRepository::patchGym(QJsonObject body)
{
    const server::Gym answer = co_await api_.updateGym(std::move(body));
    // Asks for the gym again after the request: if the user signed out meanwhile, the answer is
    // returned but not put into a session.
    if (gym() && session_.replaceGym) co_await session_.replaceGym(answer);
    co_return answer;
}

QCoro::Task<> WhatsAppRepository::applyToSession(server::GymWhatsApp value)
{
    auto g = gym();
    // An equal value stops here, so a refresh that brings nothing new does not replace the
    // session's gym.
    if (!g || g->whatsapp == value || !session_.replaceGym) co_return;
    g->whatsapp = std::move(value);
    co_await session_.replaceGym(*g);
}

const frame::Provider<WhatsAppRepository> whatsAppRepositoryProvider{
    "whatsAppRepositoryProvider", [](frame::ProviderContainer& c) {
        frame::ProviderContainer* container = &c;
        SessionGymPort port;
        port.gym = [container]() -> std::optional<server::Gym> {
            try {
                const auto s = session::sessionController(*container).session();
                if (!s) return std::nullopt;
                return s->gym;
            } catch (const frame::ProviderError&) {
                return std::nullopt;  // a session notifier of another kind (screen renderings)
            }
        };
        port.replaceGym = [container](server::Gym g) -> QCoro::Task<> {
            co_await session::sessionController(*container).replaceGym(std::move(g));
        };
        auto repo = std::make_unique<WhatsAppRepository>(c.read(server::apiClientProvider), std::move(port));
        // With the repository as the receiver, Qt drops this connection when the repository is
        // destroyed.
        QObject::connect(&c.read(frame::sessionProvider), &frame::Notifier::changed, repo.get(),
                         &WhatsAppRepository::sessionChanged);
        return repo;
    }};

// A gym that was never linked, or was unlinked on purpose, gives false: only a link that was lost
// or banned counts, and only while cards are sent on joining.
bool whatsAppNeedsRelink(const std::optional<server::Gym>& gym)
{
    if (!gym || !gym->settings.card.autoSendOnJoin) return false;
    const auto status = gym->whatsapp.status;
    return status == server::WhatsAppStatus::disconnected || status == server::WhatsAppStatus::banned;
}

}  // namespace korvane::settings

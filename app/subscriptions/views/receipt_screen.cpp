/*
 * Turns a stored payment into a receipt card, shares that card as a PNG image and lets the owner
 * reverse the payment. The controller waits until it has both an app container and a payment id,
 * then follows one query whose result lands in receipt_; the card and the reverse permission are
 * computed from that field on demand. Repository, prompt and message calls go through function
 * ports filled in setApp. Sharing and reversing are coroutines that copy what they need before the
 * first wait and check afterwards that the controller still exists.
 */
#include "app/subscriptions/views/receipt_screen.h"

#include "app/database/known_folders.h"

#include "app/frame/frame_providers.h"
#include "app/frame/saved_files.h"
#include "app/frame/views/app_scope.h"
#include "app/frame/views/messenger.h"
#include "app/server/api_error.h"
#include "app/subscriptions/views/payment_texts.h"
#include "app/subscriptions/views/receipt_texts.h"
#include "platform/plugins/api/services.h"
#include "platform/plugins/api/share.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QtMath>

#include <QCoroSignal>

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace korvane::subscriptionsviews {

namespace rt = subscriptions::texts::receipt;
namespace pt = subscriptions::texts;

namespace {

// A missing text and an empty one both become a dash, so a row or note never ends in a blank
// value.
QString receiptDashOr(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? *text : QStringLiteral("—");
}

// A grab that the scene graph never delivers (a window that stopped rendering) ends here.
constexpr std::chrono::milliseconds kReceiptGrabWait{5000};

// Renders the card item to an image off the normal frame, throwing on each failure so that the
// caller has one path for them. The QPointer is taken by value because the coroutine can outlive
// the caller's own copy.
QCoro::Task<QImage> grabReceiptCard(QPointer<QQuickItem> card)
{
    if (!card || !card->window() || !card->isVisible() || card->width() <= 0 || card->height() <= 0) {
        throw std::runtime_error("the receipt card is not on screen");
    }
    // Three pixels per logical unit, rounded up so that a fractional size loses no edge: 320 by
    // 400.5 becomes 960 by 1202.
    const QSize size(qCeil(card->width() * 3), qCeil(card->height() * 3));
    // The shared pointer lives in the coroutine frame, which keeps the grab result alive until its
    // signal arrives.
    const QSharedPointer<QQuickItemGrabResult> grab = card->grabToImage(size);
    if (!grab) {
        throw std::runtime_error("the receipt card cannot be grabbed");
    }
    // The wait gives an empty result when the time runs out, which is how a grab that is not
    // delivered turns into an error.
    const auto ready = co_await qCoro(grab.data(), &QQuickItemGrabResult::ready, kReceiptGrabWait);
    if (!ready) {
        throw std::runtime_error("the receipt card was not rendered");
    }
    QImage image = grab->image();
    if (image.isNull()) {
        throw std::runtime_error("the receipt card rendered nothing");
    }
    co_return image;
}

}  // namespace

// Converts the view to plain maps and lists that QML can read. The keys are the contract with the
// QML side, so renaming one here means renaming it there; rows and notes keep their order.
QVariantMap ReceiptCardView::toMap() const
{
    QVariantList rowList;
    for (const ReceiptLine& r : rows) {
        rowList.append(QVariantMap{{"key", r.key}, {"label", r.label}, {"value", r.value}});
    }
    QVariantList noteList;
    for (const ReceiptNoteLine& n : notes) {
        noteList.append(QVariantMap{{"key", n.key}, {"text", n.text}, {"danger", n.danger}});
    }
    return {{"gymName", gymName}, {"initial", initial},   {"title", title},
            {"amount", amount},   {"reversal", reversal}, {"reversalLabel", reversalLabel},
            {"rows", rowList},    {"notes", noteList}};
}

// Trimming comes first so that leading spaces do not become the initial. Cutting at a grapheme
// boundary keeps a letter together with its combining marks, where taking one QChar could split
// them or half a surrogate pair.
QString receiptInitial(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? trimmed.left(end) : trimmed;
}

QString shortPaymentId(const QString& id)
{
    return id.left(8);
}

// A reversal is stored with a negative amount, so the test for a positive one keeps a reversal
// from being reversed in turn. A zero payment is refused as well.
bool canReversePayment(const db::PaymentRow& payment, bool owner)
{
    return owner && payment.amount > 0 && !payment.reversedByPaymentId;
}

// Builds the card from the data alone, with no access to the controller. The order of the append
// calls is the order on screen, and a row whose data is absent is left out; date and reference are
// added for every payment.
ReceiptCardView receiptCardView(const subscriptions::ReceiptData& r, const frame::GymContext& ctx, bool english)
{
    ReceiptCardView v;
    const db::PaymentRow& p = r.payment;
    v.gymName = r.gymName;
    v.initial = receiptInitial(r.gymName);
    v.reversal = r.isReversal();
    v.title = (v.reversal ? rt::paymentReversal : rt::paymentReceipt).pick(english);
    v.amount = ctx.formatMoney(p.amount, r.currency);
    if (v.reversal) {
        v.reversalLabel = pt::reversal.pick(english);
    }
    if (r.member) {
        // Isolated so that the sign and the digits stay together in reading order beside a name
        // written in the other direction.
        const QString number = frame::bidiIsolate(QStringLiteral("#") + ctx.localizeDigits(r.member->membershipNumber));
        v.rows.append(
            {QStringLiteral("member"), pt::member.pick(english), r.member->name + QStringLiteral(" · ") + number});
    }
    // A daily entry without a plan still gets a plan row, labelled as a drop-in; a plan, when
    // there is one, takes precedence.
    if (r.plan || r.dailyEntry) {
        v.rows.append(
            {QStringLiteral("plan"), pt::plan.pick(english), r.plan ? r.plan->name : pt::dropIn.pick(english)});
    }
    if (r.subscription) {
        const QString from = frame::formatGymDate(ctx, r.subscription->startsAt.toQDateTime());
        const QString to = frame::formatGymDate(ctx, r.subscription->endsAt.toQDateTime());
        v.rows.append({QStringLiteral("period"), pt::period.pick(english),
                       pt::periodFrom.pick(english) + from + pt::periodTo.pick(english) + to});
    }
    v.rows.append({QStringLiteral("date"), rt::date.pick(english), ctx.formatDateTime(p.paidAt.toQDateTime())});
    if (r.recorderName) {
        v.rows.append({QStringLiteral("recorder"), rt::recordedBy.pick(english), *r.recorderName});
    }
    if (v.reversal && r.reversesPayment) {
        v.rows.append({QStringLiteral("reason"), rt::reason.pick(english), receiptDashOr(p.reversalReason)});
    }
    // The full id goes here, while the note about a reversed payment below shortens its id to
    // eight characters.
    v.rows.append({QStringLiteral("reference"), rt::reference.pick(english), frame::bidiIsolate(p.id)});

    // The two notes look at opposite ends of a reversal: this one is on the reversing payment and
    // names the earlier one, the next is on the payment that was reversed and is marked as danger.
    if (v.reversal && r.reversesPayment) {
        v.notes.append({QStringLiteral("reverses"),
                        rt::reversesPrefix.pick(english) + frame::bidiIsolate(shortPaymentId(r.reversesPayment->id)),
                        false});
    }
    if (p.reversedByPaymentId) {
        v.notes.append(
            {QStringLiteral("reversed"), rt::reversedPrefix.pick(english) + receiptDashOr(p.reversalReason), true});
    }
    return v;
}

std::optional<QString> receiptImagePath(const QString& folder, const QString& paymentId)
{
    // Anchored at both ends: a plain "$" would let a trailing newline through.
    static const QRegularExpression plainId(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9-]{1,64}")));
    // The pattern needs at least one character, so an empty id is refused too. An id such as
    // "a1-b2" passes and gives "receipt-a1-b2.png"; "a/b" stops here and does not reach the path
    // building.
    if (!plainId.match(paymentId).hasMatch()) {
        return std::nullopt;
    }
    return frame::fileDirectlyIn(folder, QStringLiteral("receipt-") + paymentId + QStringLiteral(".png"));
}

bool writeReceiptImage(const QImage& image, const QString& path)
{
    // Encoding goes to memory first, so a failed encode returns before an earlier file at the path
    // is touched. The inner scope ends the writer and the buffer before the bytes are used.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image)) {
            return false;
        }
    }
    return frame::writeFileReplacing(path, png);
}

ReceiptController::ReceiptController(QObject* parent) : QObject(parent) {}

// Fills the ports from the app's container and then tries to start. The port functions read their
// provider when called, not now, so they give the current role, language and gym context; they
// hold a plain pointer to the container, which must therefore outlive their use.
void ReceiptController::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    frame::ProviderContainer* c = frame::AppScope::containerFor(app);
    if (c) {
        ReceiptPorts p;
        p.isOwner = [c] { return c->read(subscriptions::paymentOptionsProvider).state().isOwner; };
        p.language = [c] { return c->read(frame::localeProvider).state(); };
        p.gymContext = [c] { return c->read(frame::gymContextProvider).value(); };
        p.tempFolder = [] { return privateFilesFolder(); };
        p.prompt = [](QString message, QString confirm, QString title, QString field, QString required) {
            return frame::Messenger::instance()->promptText(std::move(message), std::move(confirm), std::move(title),
                                                            std::move(field), std::move(required));
        };
        p.reverse = [c](QString paymentId, QString reason) {
            return c->read(subscriptions::subscriptionsRepositoryProvider)
                .repository()
                .reversePayment(std::move(paymentId), std::move(reason));
        };
        p.showMessage = [c](const QString& text) { c->read(frame::messengerKeyProvider).show(text); };
        // The ports must be in place before start(), because start() can emit changed at once and
        // the getters read through them.
        ports_ = std::move(p);
        // Texts follow the app language and the gym's digits; the reverse button the role.
        for (frame::Notifier* n : std::initializer_list<frame::Notifier*>{
                 &c->read(frame::localeProvider), &c->read(frame::gymContextProvider),
                 &c->read(subscriptions::paymentOptionsProvider)}) {
            connect(n, &frame::Notifier::changed, this, &ReceiptController::changed);
        }
    }
    start();
}

void ReceiptController::setPaymentId(const QString& id)
{
    if (id_ == id) return;
    id_ = id;
    start();
}

// Called from both setters, since QML may assign the app and the id in either order; whichever
// comes second starts the query. started_ keeps the connection from being made twice.
void ReceiptController::start()
{
    frame::ProviderContainer* c = frame::AppScope::containerFor(app_);
    if (!c || id_.isEmpty() || started_) return;
    started_ = true;
    query_ = &c->read(subscriptions::receiptProvider, id_);
    connect(query_, &frame::Notifier::changed, this, &ReceiptController::take);
    // The query may already hold its value, in which case no further signal would announce it.
    take();
}

// While the query is loading again the earlier receipt stays on show, because the function returns
// before touching it.
void ReceiptController::take()
{
    if (!query_ || query_->isLoading()) return;
    loaded_ = true;
    // A failed load shows like a payment that is not here.
    receipt_ = query_->hasValue() ? query_->value() : std::nullopt;
    emit changed();
}

bool ReceiptController::english() const
{
    return ports_.language && ports_.language() == QLatin1String("en");
}

void ReceiptController::say(const QString& text) const
{
    if (ports_.showMessage) ports_.showMessage(text);
}

QString ReceiptController::body() const
{
    if (!loaded_) return QStringLiteral("loading");
    return receipt_ ? QStringLiteral("receipt") : QStringLiteral("missing");
}

QVariantMap ReceiptController::card() const
{
    if (!receipt_ || !ports_.gymContext) return {};
    return receiptCardView(*receipt_, ports_.gymContext(), english()).toMap();
}

// The role is asked for each time. Without an isOwner port the answer is no.
bool ReceiptController::canReverse() const
{
    return receipt_ && canReversePayment(receipt_->payment, ports_.isOwner && ports_.isOwner());
}

QVariantMap ReceiptController::texts() const
{
    const bool en = english();
    return {{"title", rt::title.pick(en)},
            {"missing", rt::missing.pick(en)},
            {"notSynced", rt::notSynced.pick(en)},
            {"share", rt::share.pick(en)},
            {"reverse", rt::reverse.pick(en)}};
}

// Checks, grabs, writes and then shares, and reports the outcome through a message. busy_ covers
// the whole run and turns away a second call; it is set after the path check, so that early return
// has nothing to undo.
QCoro::Task<bool> ReceiptController::shareReceiptImage(QPointer<QQuickItem> card)
{
    if (busy_ || !receipt_) co_return false;
    QPointer<ReceiptController> self(this);
    const bool en = english();
    const QString id = receipt_->payment.id;
    const QString text = rt::sharedFromPrefix.pick(en) + receipt_->gymName;
    // This copy and the texts above are taken before the first wait, so later steps do not read
    // them from a controller that may be gone.
    const std::function<void(const QString&)> show = ports_.showMessage;
    const std::optional<QString> path = receiptImagePath(ports_.tempFolder ? ports_.tempFolder() : QString(), id);
    if (!path) {
        if (show) show(rt::cannotShare.pick(en));
        co_return false;
    }
    busy_ = true;
    emit changed();
    bool produced = false;
    bool shared = false;
    try {
        QImage image = co_await grabReceiptCard(card);
        if (!self) co_return false;
        produced = writeReceiptImage(image, *path);
        // Drops the large pixel buffer before waiting on the share step, which needs just the
        // file.
        image = QImage();
        auto* share = platform::service<platform::Share>(QString::fromLatin1(platform::kShareService));
        if (produced && share) {
            shared = co_await share->shareFile(*path, QStringLiteral("image/png"), text);
        }
    } catch (...) {
        // The produced flag keeps its value here: false when the grab threw, true when shareFile
        // did. The messages below are chosen by that difference.
        shared = false;
    }
    // The screen was closed meanwhile: nothing more to say.
    if (!self) co_return shared;
    // A failure only when there is no image; an image the share did not take says where it is.
    if (show && !produced) show(rt::imageFailed.pick(en));
    if (show && produced && !shared)
        show(rt::imageReadyAt.pick(en) + frame::bidiIsolate(QDir::toNativeSeparators(*path)));
    self->busy_ = false;
    emit self->changed();
    co_return shared;
}

// Asks for a reason, then reverses. reversing_ is set before the prompt opens, so a second call
// cannot open another one.
QCoro::Task<bool> ReceiptController::confirmReversePayment()
{
    if (reversing_ || !receipt_ || !ports_.prompt || !ports_.reverse) co_return false;
    QPointer<ReceiptController> self(this);
    const bool en = english();
    const QString id = receipt_->payment.id;
    // A full copy of the ports, because the running prompt and reversal must keep their function
    // objects even if the controller is destroyed.
    const ReceiptPorts ports = ports_;
    reversing_ = true;
    const std::optional<QString> reason =
        co_await ports.prompt(rt::reverseMessage.pick(en), rt::reverseConfirm.pick(en), rt::reverseTitle.pick(en),
                              rt::reverseReason.pick(en), rt::reverseReasonRequired.pick(en));
    if (!self) co_return false;
    if (!reason) {
        // Cancelling the prompt releases the flag, so the owner can try again.
        reversing_ = false;
        co_return false;
    }
    std::exception_ptr error;
    try {
        co_await ports.reverse(id, *reason);
    } catch (...) {
        error = std::current_exception();
    }
    // With the controller gone no member may be touched, say() included; the return value still
    // tells whether the reversal went through.
    if (!self) co_return !error;
    reversing_ = false;
    if (error) {
        say(server::localWriteErrorMessage(en ? QStringLiteral("en") : QStringLiteral("ar"), error));
        co_return false;
    }
    say(rt::reversed.pick(en));
    co_return true;
}

void ReceiptController::share(QQuickItem* card)
{
    // The controller and item are passed as parameters, not captured: parameters are copied into
    // the coroutine frame, while captures would die with the temporary lambda at the end of this
    // statement.
    [](ReceiptController* self, QPointer<QQuickItem> item) -> QCoro::Task<> { co_await self->shareReceiptImage(item); }(
                                                               this, QPointer<QQuickItem>(card));
}

void ReceiptController::reverse()
{
    [](ReceiptController* self) -> QCoro::Task<> { co_await self->confirmReversePayment(); }(this);
}

}  // namespace korvane::subscriptionsviews

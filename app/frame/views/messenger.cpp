/*
 * Publishes one snack bar at a time as properties and turns prompt sheets into awaitable calls.
 * Every bar goes through present, which starts a single-shot timer; its timeout runs
 * hideCurrentSnack, which shows the next waiting bar or clears the state. A prompt emits
 * promptRequested with a fresh id and sleeps until finishPrompt emits promptFinished with that id.
 */
#include "app/frame/views/messenger.h"

#include <QCoroSignal>
#include <QJSEngine>
#include <QPointer>

namespace korvane::frame {

Messenger::Messenger(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &Messenger::hideCurrentSnack);
}

Messenger* Messenger::instance()
{
    static Messenger* m = new Messenger;
    return m;
}

Messenger* Messenger::create(QQmlEngine*, QJSEngine*)
{
    Messenger* m = instance();
    // The engine would otherwise take ownership of the object and could delete the static
    // instance.
    QJSEngine::setObjectOwnership(m, QJSEngine::CppOwnership);
    return m;
}

void Messenger::present(const SnackAction& snack)
{
    current_ = snack;
    snackText_ = snack.text;
    snackVisible_ = true;
    // The new number marks a repeat of the same text as a new bar.
    ++serial_;
    timer_.start(snack.durationMs);
    Q_EMIT snackChanged();
}

void Messenger::showTextSnack(const QString& text, int ms)
{
    timer_.stop();
    present(SnackAction{.title = {}, .text = text, .actionLabel = {}, .durationMs = ms});
}

void Messenger::enqueueTextSnack(const QString& text, int ms)
{
    const SnackAction snack{.title = {}, .text = text, .actionLabel = {}, .durationMs = ms};
    if (snackVisible_) {
        waiting_.append(snack);
        return;
    }
    present(snack);
}

void Messenger::showActionSnack(const SnackAction& snack)
{
    timer_.stop();
    present(snack);
}

void Messenger::triggerSnackAction()
{
    if (!snackVisible_ || !current_.onAction) {
        return;
    }
    // The callback is taken out first because hiding may load the next bar into current_, and it
    // runs last so that a bar it shows is not hidden.
    const std::function<void()> action = std::exchange(current_.onAction, {});
    hideCurrentSnack();
    action();
}

void Messenger::hideCurrentSnack()
{
    timer_.stop();
    if (!waiting_.isEmpty()) {
        present(waiting_.takeFirst());
        return;
    }
    current_.onAction = {};
    if (snackVisible_) {
        snackVisible_ = false;
        Q_EMIT snackChanged();
    }
}

QCoro::Task<std::optional<QString>> Messenger::promptText(QString message, QString confirmLabel, QString title,
                                                          QString fieldLabel, QString requiredMessage)
{
    const int id = nextPrompt_++;
    QPointer<Messenger> self(this);
    Q_EMIT promptRequested(id, title, message, confirmLabel, fieldLabel, requiredMessage, QString());
    while (self) {
        // Other prompts' answers arrive here too: with 1 and 2 open, an answer for 2 sends waiter
        // 1 round again.
        const auto [doneId, result] = co_await qCoro(this, &Messenger::promptFinished);
        if (doneId == id) {
            if (!result.isValid() || result.isNull()) {
                co_return std::nullopt;
            }
            co_return result.toString();
        }
    }
    co_return std::nullopt;
}

QCoro::Task<bool> Messenger::confirmAction(QString title, QString message, QString actionLabel, QString cancelLabel)
{
    const int id = nextPrompt_++;
    QPointer<Messenger> self(this);
    Q_EMIT promptRequested(id, title, message, actionLabel, QString(), QString(), cancelLabel);
    while (self) {
        const auto [doneId, result] = co_await qCoro(this, &Messenger::promptFinished);
        // Any non-null value counts as a yes, even false, so a cancel must come back invalid or
        // null.
        if (doneId == id) co_return result.isValid() && !result.isNull();
    }
    co_return false;
}

void Messenger::finishPrompt(int id, const QVariant& result)
{
    Q_EMIT promptFinished(id, result);
}

}  // namespace korvane::frame

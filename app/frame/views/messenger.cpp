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
    QJSEngine::setObjectOwnership(m, QJSEngine::CppOwnership);
    return m;
}

void Messenger::present(const QString& text, int ms)
{
    snackText_ = text;
    snackVisible_ = true;
    ++serial_;
    timer_.start(ms);
    Q_EMIT snackChanged();
}

void Messenger::showTextSnack(const QString& text, int ms)
{
    timer_.stop();
    present(text, ms);
}

void Messenger::enqueueTextSnack(const QString& text, int ms)
{
    if (snackVisible_) {
        waiting_.append({text, ms});
        return;
    }
    present(text, ms);
}

void Messenger::hideCurrentSnack()
{
    timer_.stop();
    if (!waiting_.isEmpty()) {
        const auto [text, ms] = waiting_.takeFirst();
        present(text, ms);
        return;
    }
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
    Q_EMIT promptRequested(id, title, message, confirmLabel, fieldLabel, requiredMessage);
    while (self) {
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

void Messenger::finishPrompt(int id, const QVariant& result)
{
    Q_EMIT promptFinished(id, result);
}

}  // namespace korvane::frame

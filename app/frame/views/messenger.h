#pragma once
// The app's snack bars (one at a time, 4 s unless told) and prompt sheets. C++ screens and
// QML both go through the one messenger; the root view shows what it publishes.
#include "app/frame/frame_providers.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QVariant>
#include <optional>
#include <utility>

class QQmlEngine;
class QJSEngine;

namespace korvane::frame {

class Messenger : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString snackText READ snackText NOTIFY snackChanged)
    Q_PROPERTY(bool snackVisible READ snackVisible NOTIFY snackChanged)
    Q_PROPERTY(int snackSerial READ snackSerial NOTIFY snackChanged)
    Q_PROPERTY(QString snackTitle READ snackTitle NOTIFY snackChanged)
    Q_PROPERTY(QString snackActionLabel READ snackActionLabel NOTIFY snackChanged)
public:
    static constexpr int kSnackMs = 4000;

    static Messenger* instance();
    static Messenger* create(QQmlEngine*, QJSEngine*);

    QString snackText() const { return snackText_; }
    bool snackVisible() const { return snackVisible_; }
    int snackSerial() const { return serial_; }
    QString snackTitle() const { return current_.title; }
    QString snackActionLabel() const { return current_.actionLabel; }

    // Hides the current snack bar, then shows `text` for `ms`.
    Q_INVOKABLE void showTextSnack(const QString& text, int ms = kSnackMs);
    // Shows `text` for `ms` after the snack bars already shown or waiting, without
    // cutting any of them short.
    Q_INVOKABLE void enqueueTextSnack(const QString& text, int ms = kSnackMs);
    // Hides the current snack bar; the next waiting one (if any) follows.
    Q_INVOKABLE void hideCurrentSnack();
    // Hides the current snack bar, then shows one with a bold title (when not empty)
    // and an action button, for its own duration.
    void showActionSnack(const SnackAction& snack);
    // The shown bar's button: hides the bar, then runs its callback once.
    Q_INVOKABLE void triggerSnackAction();

    // A confirmation sheet with an optional text field. None when the user goes
    // back or dismisses it; otherwise the trimmed text (empty without a field).
    QCoro::Task<std::optional<QString>> promptText(QString message, QString confirmLabel, QString title,
                                                   QString fieldLabel = {}, QString requiredMessage = {});
    // Asks before an action that cannot be taken back: "Cancel" is the filled button and
    // the action the outlined one under it. True only when the action was chosen.
    QCoro::Task<bool> confirmAction(QString title, QString message, QString actionLabel, QString cancelLabel);
    // Called by the sheet when it closes; an invalid result means "no result".
    Q_INVOKABLE void finishPrompt(int id, const QVariant& result);

Q_SIGNALS:
    void snackChanged();
    // The root view opens a sheet for the request; it answers with finishPrompt. With a
    // cancel label the sheet asks to confirm an action rather than prompting.
    void promptRequested(int id, const QString& title, const QString& message, const QString& confirmLabel,
                         const QString& fieldLabel, const QString& requiredMessage, const QString& cancelLabel);
    void promptFinished(int id, const QVariant& result);

private:
    explicit Messenger(QObject* parent = nullptr);

    void present(const SnackAction& snack);

    QString snackText_;
    bool snackVisible_ = false;
    SnackAction current_;
    QList<SnackAction> waiting_;
    int serial_ = 0;
    int nextPrompt_ = 1;
    QTimer timer_;
};

// The shared helpers of every screen.
inline void showTextSnack(const QString& text)
{
    Messenger::instance()->showTextSnack(text);
}

}  // namespace korvane::frame

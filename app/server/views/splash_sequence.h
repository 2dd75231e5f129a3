#pragma once
// When the splash may end: after both the intro (2 s, or 400 ms with reduced motion)
// and the start-up work, and never later than 6 s after it was created.
#include "app/frame/timers.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <functional>
#include <memory>

namespace korvane::sessionviews {

class SplashSequence {
public:
    static constexpr int kIntroMs = 2000;
    static constexpr int kReducedIntroMs = 400;
    static constexpr int kCapMs = 6000;

    // Starts the cap timer at once.
    SplashSequence(frame::TimerService& timers, std::function<void()> onDone);

    // Once, before the first frame; later calls do nothing. With reduced motion the
    // intro ends by itself after 400 ms; otherwise when the animation reports its end.
    void startIntro(bool reducedMotion);
    void introAnimationEnded();
    // The start-up work ended, with success or failure.
    void startupEnded();

    bool finished() const { return finished_; }

private:
    void introDone();
    void finish();

    frame::TimerService& timers_;
    std::function<void()> onDone_;
    std::unique_ptr<frame::TimerHandle> cap_;
    std::unique_ptr<frame::TimerHandle> reduced_;
    bool introStarted_ = false;
    bool introDone_ = false;
    bool startupDone_ = false;
    bool finished_ = false;
};

// The splash screen's controller: the sequence above on the app's timers and
// start-up work; done sets the bootstrap flag.
class SplashController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
public:
    explicit SplashController(QObject* parent = nullptr);
    ~SplashController() override;
    QObject* app() const { return app_; }
    void setApp(QObject* app);

    Q_INVOKABLE void startIntro(bool reducedMotion);
    Q_INVOKABLE void introAnimationEnded();

signals:
    void changed();

private:
    QObject* app_ = nullptr;
    std::unique_ptr<SplashSequence> sequence_;
    bool pendingIntro_ = false;
    bool pendingReduced_ = false;
};

}  // namespace korvane::sessionviews

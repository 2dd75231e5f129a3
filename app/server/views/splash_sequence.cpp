/*
 * Ends the splash once two halves have arrived, the intro and the start-up work; whichever comes
 * last calls finish(), and the cap timer calls it regardless. The controller creates the sequence
 * when setApp finds a provider container and holds back an earlier startIntro until then.
 */
#include "app/server/views/splash_sequence.h"

#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"

namespace korvane::sessionviews {

SplashSequence::SplashSequence(frame::TimerService& timers, std::function<void()> onDone)
    : timers_(timers), onDone_(std::move(onDone))
{
    cap_ = timers_.singleShot(kCapMs, [this] { finish(); });
}

void SplashSequence::startIntro(bool reducedMotion)
{
    if (introStarted_) return;
    introStarted_ = true;
    if (reducedMotion) reduced_ = timers_.singleShot(kReducedIntroMs, [this] { introDone(); });
}

void SplashSequence::introAnimationEnded()
{
    // With reduced motion the timer alone ends the intro, so the animation's report is ignored.
    if (introStarted_ && !reduced_) introDone();
}

void SplashSequence::startupEnded()
{
    startupDone_ = true;
    if (introDone_) finish();
}

void SplashSequence::introDone()
{
    if (introDone_) return;
    introDone_ = true;
    if (startupDone_) finish();
}

void SplashSequence::finish()
{
    // The cap and the last half can both get here; onDone_ must run once.
    if (finished_) return;
    finished_ = true;
    if (cap_) cap_->cancel();
    if (onDone_) onDone_();
}

SplashController::SplashController(QObject* parent) : QObject(parent) {}

SplashController::~SplashController() = default;

void SplashController::setApp(QObject* app)
{
    app_ = app;
    frame::ProviderContainer* c = frame::AppScope::containerFor(app);
    // The first container wins; a later app does not restart the sequence.
    if (!c || sequence_) return;
    sequence_ = std::make_unique<SplashSequence>(c->read(frame::timerServiceProvider),
                                                 [c] { c->read(frame::bootstrapDoneProvider).setState(true); });
    auto& startup = c->read(frame::startupProvider);
    auto check = [this, &startup] {
        if (sequence_ && !startup.isLoading()) sequence_->startupEnded();
    };
    connect(&startup, &frame::Notifier::changed, this, check);
    // Start-up may have ended before the connection was made, and no further signal would tell.
    check();
    if (pendingIntro_) sequence_->startIntro(pendingReduced_);
    emit changed();
}

void SplashController::startIntro(bool reducedMotion)
{
    if (sequence_) {
        sequence_->startIntro(reducedMotion);
    } else {
        pendingIntro_ = true;
        pendingReduced_ = reducedMotion;
    }
}

void SplashController::introAnimationEnded()
{
    if (sequence_) sequence_->introAnimationEnded();
}

}  // namespace korvane::sessionviews

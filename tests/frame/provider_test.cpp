// The provider container: lazy creation, overrides, families, disposal order.
#include "app/frame/provider.h"

#include "frame_test_util.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <QStringList>

namespace korvane::frame {
namespace {

// Records construction and destruction in a shared log.
struct Tracked {
    // The parameter is moved from in the initializer list, so the body reads this->name; plain
    // `name` would log the emptied parameter.
    Tracked(QStringList& log, QString name) : log(log), name(std::move(name)) { log << "make " + this->name; }
    // The implicit copy constructor logs nothing, so copying a Tracked would show up as a "drop"
    // with no matching "make".
    ~Tracked() { log << "drop " + name; }
    // Held by reference, so the log must outlive the object. g_log has static storage and outlives
    // the containers that the tests create locally.
    QStringList& log;
    QString name;
};

// Global because the create functions below capture nothing. Whatever a test leaves here would
// reach the next one if SetUp did not clear it.
QStringList g_log;
int g_counterMade = 0;

const Provider<Tracked> baseProvider{"baseProvider",
                                     [](ProviderContainer&) { return std::make_unique<Tracked>(g_log, "base"); }};
const Provider<Tracked> middleProvider{"middleProvider", [](ProviderContainer& c) {
                                           // The value is ignored; the read only forces base to be
                                           // finished before middle is built. That fixes the
                                           // creation order the log checks rely on.
                                           c.read(baseProvider);
                                           return std::make_unique<Tracked>(g_log, "middle");
                                       }};
// The value is the number of creations so far: the first container to create it gets 1, the next
// one 2. A value therefore tells which creation it came from.
const Provider<int> counterProvider{"counterProvider",
                                    [](ProviderContainer&) { return std::make_unique<int>(++g_counterMade); }};
const ProviderFamily<QString, int> labelFamily{
    "labelFamily", [](ProviderContainer& c, const int& n) {
        // The nested read goes through the same container, so labels 1 and 2 both show the one
        // counter made there, not a counter each.
        return std::make_unique<QString>(QStringLiteral("label %1 (counter %2)").arg(n).arg(c.read(counterProvider)));
    }};
// loopB's function has to name loopA before its definition, hence the extern declaration. The
// lambdas touch the other provider only when called, by which time both are constructed.
extern const Provider<int> loopA;
const Provider<int> loopB{"loopB", [](ProviderContainer& c) { return std::make_unique<int>(c.read(loopA)); }};
const Provider<int> loopA{"loopA", [](ProviderContainer& c) { return std::make_unique<int>(c.read(loopB)); }};

int g_flakyAttempts = 0;
const Provider<int> flakyProvider{"flakyProvider", [](ProviderContainer&) -> std::unique_ptr<int> {
                                      // Counted before the throw, so the failed call is number 1
                                      // and the retry returns 2.
                                      if (++g_flakyAttempts == 1) {
                                          throw std::runtime_error("first attempt fails");
                                      }
                                      return std::make_unique<int>(g_flakyAttempts);
                                  }};

class FrameProviderContainer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These globals last for the whole test process. Without the reset, expected counts and
        // logs would depend on which tests ran earlier.
        g_log.clear();
        g_counterMade = 0;
        g_flakyAttempts = 0;
    }
};

TEST_F(FrameProviderContainer, CreatesOnFirstReadAndKeepsOneObject)
{
    ProviderContainer c;
    // Asking whether an object exists must not create it; the count of 0 on the next line proves
    // that.
    EXPECT_FALSE(c.exists(counterProvider));
    EXPECT_EQ(g_counterMade, 0);
    // Bound as references so that the addresses can be compared. Equal values alone would not
    // prove that there is one object.
    int& first = c.read(counterProvider);
    int& second = c.read(counterProvider);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(g_counterMade, 1);
    EXPECT_TRUE(c.exists(counterProvider));
}

TEST_F(FrameProviderContainer, ContainersAreIndependent)
{
    ProviderContainer a;
    // The override supplies 42 without running counterProvider's function, so g_counterMade does
    // not move for this container.
    ProviderContainer b({overrideWithValue(counterProvider, 42)});
    EXPECT_EQ(a.read(counterProvider), 1);
    EXPECT_EQ(b.read(counterProvider), 42);
    // The read returns a mutable reference, so this changes the object held by a and must leave b
    // at 42.
    a.read(counterProvider) = 7;
    EXPECT_EQ(b.read(counterProvider), 42);
    ProviderContainer c;
    // Only a has run the create function so far, so this creation is the second and yields 2, not
    // the 7 written into a.
    EXPECT_EQ(c.read(counterProvider), 2);
}

TEST_F(FrameProviderContainer, OverrideReplacesCreateForThatContainerOnly)
{
    ProviderContainer c(
        {overrideWith(baseProvider, [](ProviderContainer&) { return std::make_unique<Tracked>(g_log, "fake base"); })});
    // middle's own function reads base through c and so meets the override. The replacement
    // reaches dependencies as well as direct reads.
    EXPECT_EQ(c.read(middleProvider).name, "middle");
    EXPECT_EQ(c.read(baseProvider).name, "fake base");
    // Checked while c is still alive, so there are no "drop" entries. A "make base" here would
    // mean that the original function had run too.
    EXPECT_EQ(g_log, (QStringList{"make fake base", "make middle"}));
}

TEST_F(FrameProviderContainer, ObjectOverrideHandsOwnershipToContainer)
{
    {
        ProviderContainer c({overrideWithObject(baseProvider, std::make_unique<Tracked>(g_log, "given"))});
        EXPECT_EQ(c.read(baseProvider).name, "given");
    }
    // The inner block has ended, so the container has destroyed the object. One "make" and one
    // "drop" show that it was neither copied nor created a second time.
    EXPECT_EQ(g_log, (QStringList{"make given", "drop given"}));
}

TEST_F(FrameProviderContainer, FamiliesKeepOneObjectPerArgument)
{
    ProviderContainer c;
    // This reference is used again after label 2 is made, so adding an entry must not move the
    // objects already held.
    QString& one = c.read(labelFamily, 1);
    QString& two = c.read(labelFamily, 2);
    EXPECT_NE(&one, &two);
    EXPECT_EQ(&one, &c.read(labelFamily, 1));
    EXPECT_EQ(one, "label 1 (counter 1)");
    EXPECT_EQ(two, "label 2 (counter 1)");
}

TEST_F(FrameProviderContainer, FamilyOverrideGetsTheArgument)
{
    ProviderContainer c({overrideWith(labelFamily, [](ProviderContainer&, const int& n) {
        return std::make_unique<QString>(QStringLiteral("fake %1").arg(n));
    })});
    EXPECT_EQ(c.read(labelFamily, 5), "fake 5");
}

TEST_F(FrameProviderContainer, DisposesInReverseCreationOrder)
{
    {
        ProviderContainer c;
        c.read(middleProvider);  // makes base first, then middle
        // Disposing here and then leaving the block must drop each object once. Middle goes first
        // because a later object may still use an earlier one.
        c.dispose();
        EXPECT_TRUE(c.isDisposed());
        // Reading after disposal throws instead of creating base again; a second "make base" would
        // also break the log check below.
        EXPECT_THROW(c.read(baseProvider), ProviderError);
    }
    EXPECT_EQ(g_log, (QStringList{"make base", "make middle", "drop middle", "drop base"}));
}

TEST_F(FrameProviderContainer, ACycleIsAnErrorNotARecursion)
{
    ProviderContainer c;
    try {
        // loopA's function reads loopB, whose function reads loopA while it is still being
        // created. The message names the provider that was met for the second time.
        c.read(loopA);
        FAIL() << "expected a cycle error";
    } catch (const ProviderError& e) {
        EXPECT_STREQ(e.what(), "loopA depends on itself");
    }
}

TEST_F(FrameProviderContainer, FailedCreationLeavesNothingAndIsRetried)
{
    ProviderContainer c;
    // The create function's own exception reaches the caller, not wrapped in a ProviderError.
    EXPECT_THROW(c.read(flakyProvider), std::runtime_error);
    EXPECT_FALSE(c.exists(flakyProvider));
    EXPECT_EQ(c.read(flakyProvider), 2);
}

TEST(FrameNotifiers, StateNotifierSignalsOnlyRealChanges)
{
    StateNotifier<int> n(1);
    int fired = 0;
    QObject::connect(&n, &Notifier::changed, [&] { ++fired; });
    // Equal to the starting value, so no signal. Of the three calls only the first setState(2)
    // changes anything, which gives the count of 1.
    n.setState(1);
    n.setState(2);
    n.setState(2);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(n.state(), 2);
}

TEST(FrameNotifiers, ComputedFollowsItsInputs)
{
    StateNotifier<int> a(2);
    StateNotifier<int> b(3);
    // The sums run 2+3=5, 2+10=12, 3+10=13 and 3+1=4. The result flips at 12 and at 4, so the
    // signal fires twice although the inputs change three times.
    Computed<bool> big([&] { return a.state() + b.state() > 10; }, {&a, &b});
    int fired = 0;
    QObject::connect(&big, &Notifier::changed, [&] { ++fired; });
    EXPECT_FALSE(big.value());
    b.setState(10);
    EXPECT_TRUE(big.value());
    a.setState(3);  // still above 10: no signal
    b.setState(1);
    EXPECT_FALSE(big.value());
    EXPECT_EQ(fired, 2);
}

QCoro::Task<int> failing()
{
    throw std::runtime_error("boom");
    // Never reached, but it makes the function a coroutine. Without it the exception would leave
    // the call itself instead of being stored in the task.
    co_return 0;
}

TEST(FrameNotifiers, AsyncStateSharesOneOutcomeWithEveryWaiter)
{
    AsyncState<int> ok;
    EXPECT_TRUE(ok.isLoading());
    // The delay makes the first await begin while the state is still loading; the second one finds
    // the value already there.
    QTimer::singleShot(10, [&] { ok.setData(7); });
    EXPECT_EQ(test::await(ok.future()), 7);
    EXPECT_EQ(test::await(ok.future()), 7);

    // A value that moves: each waiter gets a copy, and the state keeps its own.
    AsyncState<QStringList> names;
    names.setData({QStringLiteral("Hala"), QStringLiteral("Omar")});
    const QStringList expected{QStringLiteral("Hala"), QStringLiteral("Omar")};
    EXPECT_EQ(test::await(names.future()), expected);
    EXPECT_EQ(test::await(names.future()), expected);
    EXPECT_EQ(names.value(), expected);

    AsyncState<int> bad;
    bad.run(failing());
    // No events are processed in between: the task starts at once and fails without suspending, so
    // the error is already recorded.
    EXPECT_EQ(bad.phase(), AsyncState<int>::Phase::Error);
    EXPECT_EQ(test::failureOf(bad.future()), "boom");
}

// Work that ends with `value` (or with `failure`) when its gate is opened.
QCoro::Task<int> whenOpened(Notifier& gate, int value, const char* failure = nullptr)
{
    // The task runs up to this point when called, so it is already listening when open() emits.
    // The gate is held by reference and must outlive the task.
    co_await qCoro(&gate, &Notifier::changed);
    if (failure) throw std::runtime_error(failure);
    co_return value;
}

// Opens the gate and lets the work it held end (a signal resumes its waiter through the
// event loop).
void open(Notifier& gate)
{
    emit gate.changed();
    // One pass may only resume the held work, and its end can queue more events for the state and
    // its waiters, so several passes are made.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(FrameNotifiers, AsyncStatePublishesOnlyItsLatestWork)
{
    // A reload started while an earlier load still runs: whichever ends last, the state
    // ends with the reload's outcome, and waiters get it too.
    struct Case {
        const char* name;
        bool earlierEndsFirst;
        const char* earlierFailure;
    };
    const Case cases[] = {
        {"earlier ends last", false, nullptr},
        {"earlier ends first", true, nullptr},
        {"earlier fails last", false, "stale"},
    };
    for (const Case& k : cases) {
        AsyncState<int> state;
        Notifier earlier;
        Notifier later;
        state.run(whenOpened(earlier, 1, k.earlierFailure));
        state.run(whenOpened(later, 2));
        // Taken before either load ends, so this waiter must be carried over to the reload's
        // outcome, 2.
        QCoro::Task<int> waiting = state.future();
        if (k.earlierEndsFirst) open(earlier);
        // If the earlier load has ended, its 1 must have been dropped without ending the loading
        // phase. In the other cases nothing has ended yet.
        EXPECT_TRUE(state.isLoading()) << k.name;
        open(later);
        // The outdated outcome arrives after the 2. Neither its value 1 nor its "stale" failure
        // may replace the data.
        if (!k.earlierEndsFirst) open(earlier);
        EXPECT_EQ(state.phase(), AsyncState<int>::Phase::Data) << k.name;
        EXPECT_EQ(state.value(), 2) << k.name;
        EXPECT_EQ(test::await(std::move(waiting)), 2) << k.name;
    }

    // A value set while work runs is newer than the work's.
    AsyncState<int> state;
    Notifier gate;
    state.run(whenOpened(gate, 1));
    // Setting a value retires the running work, so the 1 that arrives when the gate opens is
    // ignored.
    state.setData(5);
    open(gate);
    EXPECT_EQ(state.value(), 5);
}

}  // namespace
}  // namespace korvane::frame

#pragma once
// The provider container: one owner for every service object of the app.
//
// Declare a provider once, as a namespace-scope constant, with a name and a
// create function that receives the container (to read other providers):
//
//     inline const Provider<Clock> clockProvider{"clockProvider",
//         [](ProviderContainer&) { return std::make_unique<SystemClock>(); }};
//
//     inline const ProviderFamily<MemberModel, QString> memberProvider{"memberProvider",
//         [](ProviderContainer& c, const QString& id) {
//             return std::make_unique<MemberModel>(c.read(appDatabaseProvider), id); }};
//
// Use:
//     ProviderContainer c({overrideWithValue(clockProvider, FakeClock{}),
//                          overrideWith(otherProvider, [](ProviderContainer&) {...})});
//     Clock& clock = c.read(clockProvider);          // created on first read, then kept
//     MemberModel& m = c.read(memberProvider, id);   // one object per argument
//
// - A provider's object is made on its first read and lives until the container is
//   disposed; objects are destroyed in reverse order of creation, so an object never
//   outlives what it read while it was being made.
// - Overrides replace a provider's create function for one container only; they are
//   given at construction. Containers are independent, so tests can make many.
// - Values that change are notifiers (`Notifier` and the templates below): read the
//   provider once, connect to `changed`, and read the state again when it fires.
// - A create function that throws leaves nothing behind; the next read tries again.
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroSignal>
#include <QCoroTask>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace korvane::frame {

class ProviderContainer;

// Raised for faults of provider use: a required override missing, a cycle, a read
// after disposal.
class ProviderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <typename T>
class Provider {
public:
    using Create = std::function<std::unique_ptr<T>(ProviderContainer&)>;

    Provider(QString name, Create create) : name_(std::move(name)), create_(std::move(create)) {}
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    const QString& name() const { return name_; }
    std::unique_ptr<T> create(ProviderContainer& c) const { return create_(c); }

private:
    QString name_;
    Create create_;
};

// A provider per argument value; Arg needs operator<.
template <typename T, typename Arg>
class ProviderFamily {
public:
    using Create = std::function<std::unique_ptr<T>(ProviderContainer&, const Arg&)>;

    ProviderFamily(QString name, Create create) : name_(std::move(name)), create_(std::move(create)) {}
    ProviderFamily(const ProviderFamily&) = delete;
    ProviderFamily& operator=(const ProviderFamily&) = delete;

    const QString& name() const { return name_; }
    std::unique_ptr<T> create(ProviderContainer& c, const Arg& arg) const { return create_(c, arg); }

private:
    QString name_;
    Create create_;
};

// A replacement create function for one provider (or family) in one container.
struct ProviderOverride {
    const void* key = nullptr;
    // For a plain provider `arg` is null; for a family it points at the Arg.
    std::function<std::shared_ptr<void>(ProviderContainer&, const void* arg)> create;
};

// `create` is called as create(container) and returns a std::unique_ptr to T or a subclass.
template <typename T, typename F>
ProviderOverride overrideWith(const Provider<T>& p, F create)
{
    return {&p, [create = std::move(create)](ProviderContainer& c, const void*) -> std::shared_ptr<void> {
                return std::shared_ptr<T>(std::unique_ptr<T>(create(c)));
            }};
}

template <typename T, typename V>
ProviderOverride overrideWithValue(const Provider<T>& p, V value)
{
    auto shared = std::make_shared<V>(std::move(value));
    return overrideWith(p, [shared](ProviderContainer&) -> std::unique_ptr<T> { return std::make_unique<V>(*shared); });
}

// Hands an already made object to the container, which then owns it.
template <typename T, typename U>
ProviderOverride overrideWithObject(const Provider<T>& p, std::unique_ptr<U> object)
{
    auto holder = std::make_shared<std::unique_ptr<U>>(std::move(object));
    return overrideWith(p, [holder](ProviderContainer&) -> std::unique_ptr<T> {
        if (!*holder) {
            throw ProviderError("object override used twice");
        }
        return std::unique_ptr<T>(holder->release());
    });
}

// `create` is called as create(container, arg).
template <typename T, typename Arg, typename F>
ProviderOverride overrideWith(const ProviderFamily<T, Arg>& f, F create)
{
    return {&f, [create = std::move(create)](ProviderContainer& c, const void* arg) -> std::shared_ptr<void> {
                return std::shared_ptr<T>(std::unique_ptr<T>(create(c, *static_cast<const Arg*>(arg))));
            }};
}

class ProviderContainer {
public:
    explicit ProviderContainer(std::vector<ProviderOverride> overrides = {});
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    template <typename T>
    T& read(const Provider<T>& p)
    {
        if (auto it = singles_.find(&p); it != singles_.end()) {
            return *static_cast<T*>(it->second);
        }
        std::shared_ptr<void> made =
            make(&p, p.name(), nullptr, [&] { return std::shared_ptr<void>(std::shared_ptr<T>(p.create(*this))); });
        T* raw = static_cast<T*>(made.get());
        singles_.emplace(&p, raw);
        return *raw;
    }

    template <typename T, typename Arg>
    T& read(const ProviderFamily<T, Arg>& f, const Arg& arg)
    {
        auto& slot = families_[&f];
        if (!slot) {
            slot = std::make_shared<std::map<Arg, T*>>();
        }
        auto members = std::static_pointer_cast<std::map<Arg, T*>>(slot);
        if (auto it = members->find(arg); it != members->end()) {
            return *it->second;
        }
        std::shared_ptr<void> made =
            make(&f, f.name(), &arg, [&] { return std::shared_ptr<void>(std::shared_ptr<T>(f.create(*this, arg))); });
        T* raw = static_cast<T*>(made.get());
        members->emplace(arg, raw);
        return *raw;
    }

    // True when the provider's object has been made in this container.
    template <typename T>
    bool exists(const Provider<T>& p) const
    {
        return singles_.contains(&p);
    }

    // Destroys every object, newest first. Reads fail afterwards. Idempotent.
    void dispose();
    bool isDisposed() const { return disposed_; }

private:
    std::shared_ptr<void> make(const void* key, const QString& name, const void* arg,
                               const std::function<std::shared_ptr<void>()>& create);

    std::map<const void*, ProviderOverride> overrides_;
    std::map<const void*, void*> singles_;
    std::map<const void*, std::shared_ptr<void>> families_;
    std::vector<std::shared_ptr<void>> created_;  // creation order
    std::set<const void*> building_;
    bool disposed_ = false;
};

// ---- Lifetimes across awaits ---------------------------------------------------------
//
// A call in progress finishes with the objects it started with. An object that a holder
// may make again (or that a container may dispose of) while one of its coroutines waits
// derives from std::enable_shared_from_this and is owned by a std::shared_ptr; each of its
// coroutines takes `keepAlive(this)` as its first statement, before its first co_await
// (QCoro tasks start eagerly, so the object is still alive then). Values that only move
// (the server clock's offset, the user id) are read at call time instead of being baked
// into a rebuild. An object made on its own, without a shared owner, gets nothing kept.
template <typename T>
std::shared_ptr<const T> keepAlive(const T* object)
{
    return object->weak_from_this().lock();
}

// ---- Notifiers: values that change, with a Qt signal ---------------------------------

class Notifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

// One value; `changed` fires when a different value is set.
template <typename T>
class StateNotifier : public Notifier {
public:
    explicit StateNotifier(T initial = T{}) : state_(std::move(initial)) {}

    const T& state() const { return state_; }
    void setState(T value)
    {
        if (value == state_) {
            return;
        }
        state_ = std::move(value);
        emit changed();
    }

private:
    T state_;
};

// A value computed from other notifiers; recomputed when any of them changes.
template <typename T>
class Computed : public Notifier {
public:
    Computed(std::function<T()> compute, std::initializer_list<Notifier*> inputs)
        : compute_(std::move(compute)), value_(compute_())
    {
        for (Notifier* n : inputs) {
            QObject::connect(n, &Notifier::changed, this, [this] {
                T next = compute_();
                if (!(next == value_)) {
                    value_ = std::move(next);
                    emit changed();
                }
            });
        }
    }

    const T& value() const { return value_; }

private:
    std::function<T()> compute_;
    T value_;
};

// The state of asynchronous work: loading, a value, or an error. Many may wait for it.
template <typename T>
class AsyncState : public Notifier {
public:
    enum class Phase { Loading, Data, Error };

    Phase phase() const { return phase_; }
    bool isLoading() const { return phase_ == Phase::Loading; }
    bool hasValue() const { return value_.has_value(); }
    // The last value (kept while reloading); only valid when hasValue().
    const T& value() const { return *value_; }
    std::exception_ptr error() const { return error_; }

    void setLoading()
    {
        phase_ = Phase::Loading;
        emit changed();
    }
    // A value or error set here supersedes any run still in flight.
    void setData(T value)
    {
        ++generation_;
        publishData(std::move(value));
    }
    void setError(std::exception_ptr error)
    {
        ++generation_;
        publishError(std::move(error));
    }

    // Completes when the work has finished: with the value, or by rethrowing its error.
    QCoro::Task<T> future()
    {
        QPointer<AsyncState> self(this);
        while (self && self->isLoading()) {
            co_await qCoro(self.data(), &Notifier::changed);
        }
        if (!self) {
            throw ProviderError("state disposed while waiting");
        }
        if (phase_ == Phase::Error) {
            std::rethrow_exception(error_);
        }
        // A copy: QCoro's promise moves from any non-const lvalue handed to co_return,
        // which would empty the state's own value.
        co_return T(*value_);
    }

    // Runs the task and publishes its outcome; the task's errors end up in the state.
    // Only the latest run publishes: an earlier one that ends later is stale.
    void run(QCoro::Task<T> task)
    {
        const quint64 generation = ++generation_;
        setLoading();
        drive(QPointer<AsyncState>(this), std::move(task), generation);
    }

private:
    void publishData(T value)
    {
        value_ = std::move(value);
        error_ = nullptr;
        phase_ = Phase::Data;
        emit changed();
    }
    void publishError(std::exception_ptr error)
    {
        value_.reset();
        error_ = std::move(error);
        phase_ = Phase::Error;
        emit changed();
    }

    static QCoro::Task<> drive(QPointer<AsyncState> self, QCoro::Task<T> task, quint64 generation)
    {
        try {
            T value = co_await std::move(task);
            if (self && self->generation_ == generation) {
                self->publishData(std::move(value));
            }
        } catch (...) {
            if (self && self->generation_ == generation) {
                self->publishError(std::current_exception());
            }
        }
    }

    Phase phase_ = Phase::Loading;
    std::optional<T> value_;
    std::exception_ptr error_;
    quint64 generation_ = 0;
};

// The value of work that completes with nothing to give.
struct Done {
    bool operator==(const Done&) const = default;
};

}  // namespace korvane::frame

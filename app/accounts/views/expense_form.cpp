/*
 * Keeps the state of the form for adding or editing one expense, and writes the result. The
 * controller reaches the database, user, currency, clock and messages through ExpenseFormPorts,
 * which setApp fills from the provider container and setPorts can fill directly; without them
 * openEdit and save write or load nothing. open fills the fields from a row or resets them, the
 * setters change them, and save checks them, writes through create or update and then emits saved
 * and closeRequested. Loading and saving are coroutines, so both guard against the controller
 * being destroyed while they wait.
 */
#include "app/accounts/views/expense_form.h"

#include "app/accounts/data/report_period.h"
#include "app/accounts/views/expense_texts.h"
#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/members/core/desk_session.h"
#include "app/server/api_error.h"

namespace korvane::accountsviews {

namespace {

std::optional<db::ExpenseCategory> categoryNamed(const QString& name)
{
    for (db::ExpenseCategory c : accounts::kExpenseCategories) {
        if (db::enumName(c) == name) return c;
    }
    return std::nullopt;
}

}  // namespace

ExpenseFormPorts expenseFormPortsOf(frame::ProviderContainer& c)
{
    ExpenseFormPorts p;
    // Reads the repository at each call. The container is held by reference here and in lambdas
    // below, so it has to outlive the ports.
    auto repo = [&c]() { return c.read(accounts::expensesRepositoryProvider).repository; };
    // The id comes by value, since a reference parameter could dangle while the query runs. The
    // captures live in the lambda, not in the coroutine's frame, so openStored keeps a copy of the
    // function while it waits.
    p.load = [&c](QString id) -> QCoro::Task<std::optional<db::ExpenseRow>> {
        db::AppDatabase& database = c.read(frame::appDatabaseProvider);
        db::Query q;
        q.where = QStringLiteral("id = ?");
        q.args.append(db::SqlValue(id));
        co_return co_await database.selectSingle(database.expenses(), q);
    };
    p.create = [repo](qint64 amount, db::ExpenseCategory category, QString currency, QString note, qint64 user,
                      db::DateTime spentAt) {
        return repo()->createExpense(amount, category, std::move(currency), std::move(note), user, spentAt);
    };
    p.update = [repo](QString id, qint64 amount, db::ExpenseCategory category, QString note, qint64 user,
                      db::DateTime spentAt) {
        return repo()->updateExpense(std::move(id), amount, category, std::move(note), user, spentAt);
    };
    const frame::SyncCallback localChange = c.read(frame::localChangeProvider);
    p.afterWrite = [localChange] {
        if (localChange) localChange();
    };
    // A weak pointer: once the session notifier is gone, or holds no session, there is no user id
    // and save writes nothing.
    QPointer<members::DeskSessionNotifier> desk(&c.read(members::deskSessionProvider));
    p.userId = [desk]() -> std::optional<qint64> {
        if (!desk || !desk->state()) return std::nullopt;
        return desk->state()->userId;
    };
    // Read at each call, so a changed currency or gym context is followed without new ports.
    p.gymCurrency = [&c] { return c.read(frame::gymCurrencyProvider).value(); };
    p.gymContext = [&c] { return c.read(frame::gymContextProvider).value(); };
    const accounts::DeviceClock clock = c.read(accounts::deviceClockProvider);
    p.now = [clock] { return db::DateTime::fromQDateTime(clock().toUTC()); };
    p.showMessage = [&c](const QString& text) { c.read(frame::messengerKeyProvider).show(text); };
    return p;
}

QDate sameDayAYearBack(const QDate& today)
{
    // Counting from the 1st avoids a date that does not exist: 29 February 2024 gives 1 February
    // 2023 plus 28 days, which is 1 March 2023.
    return QDate(today.year() - 1, today.month(), 1).addDays(today.day() - 1);
}

frame::CalendarPickRequest expenseDatePick(const QDate& today, const QDate& chosen, const QString& helpText)
{
    const auto day = [](const QDate& d) { return QDateTime(d, QTime(0, 0)); };
    frame::CalendarPickRequest r =
        frame::pickCalendarDate(day(sameDayAYearBack(today)), day(chosen), day(today), helpText);
    r.today = today;
    return r;
}

ExpenseFormController::ExpenseFormController(QObject* parent) : QObject(parent) {}

void ExpenseFormController::setApp(QObject* app)
{
    // Setting the same app again must not connect the signals twice.
    if (app_ == app) return;
    app_ = app;
    frame::ProviderContainer* c = frame::AppScope::containerFor(app);
    if (!c) return;
    setPorts(expenseFormPortsOf(*c));
    for (frame::Notifier* n :
         std::initializer_list<frame::Notifier*>{&c->read(frame::localeProvider), &c->read(frame::gymContextProvider),
                                                 &c->read(frame::gymCurrencyProvider)}) {
        // Title, labels, date text and currency are worked out when read, so a change of language,
        // gym settings or currency only needs a signal to have them read again.
        connect(n, &frame::Notifier::changed, this, &ExpenseFormController::changed);
    }
}

void ExpenseFormController::setPorts(ExpenseFormPorts ports)
{
    ports_ = std::move(ports);
    emit changed();
}

frame::GymContext ExpenseFormController::context() const
{
    return ports_.gymContext
               ? ports_.gymContext()
               : frame::GymContext(QStringLiteral("ar"), frame::DigitSetting::western, QStringLiteral("UTC"));
}

bool ExpenseFormController::english() const
{
    return context().locale() == QLatin1String("en");
}

QDate ExpenseFormController::gymToday() const
{
    const db::DateTime now = ports_.now ? ports_.now() : db::DateTime::nowUtc();
    // The day is the gym's, not UTC's: 22:30 UTC is already the next day in a gym at UTC+3.
    return now.toQDateTime().toTimeZone(context().location()).date();
}

void ExpenseFormController::open(std::optional<db::ExpenseRow> expense)
{
    // Set before the fields below, because currency() reads it when the amount is formatted. No
    // row means a new expense, dated today.
    edited_ = std::move(expense);
    amountError_.clear();
    categoryError_ = false;
    saving_ = false;
    if (edited_) {
        date_ = edited_->spentAt.toQDateTime().toTimeZone(context().location()).date();
        category_ = edited_->category;
        noteText_ = edited_->note.value_or(QString());
        amountText_ = frame::formatMinorUnits(edited_->amount, currency());
    } else {
        date_ = gymToday();
        category_.reset();
        noteText_.clear();
        amountText_.clear();
    }
    shown_ = true;
    emit changed();
    emit openRequested();
}

void ExpenseFormController::openEdit(const QString& expenseId)
{
    // Starts the coroutine and lets it run on unawaited. The lambda has no captures; self and id
    // are parameters, so they stay in the coroutine's frame after this method returns.
    [](ExpenseFormController* self, QString id) -> QCoro::Task<> { co_await self->openStored(std::move(id)); }(
                                                    this, expenseId);
}

QCoro::Task<> ExpenseFormController::openStored(QString expenseId)
{
    if (!ports_.load) co_return;
    QPointer<ExpenseFormController> self(this);
    // Copied, because the controller and its ports may be destroyed during the wait.
    const auto load = ports_.load;
    std::optional<db::ExpenseRow> row;
    try {
        row = co_await load(expenseId);
    } catch (...) {
        // Nothing to edit: the list redraws without it.
    }
    if (self && row) open(std::move(row));
}

QString ExpenseFormController::title() const
{
    return (editing() ? texts::editExpense : texts::addExpense).pick(english());
}

QString ExpenseFormController::categoryError() const
{
    return categoryError_ ? texts::expenseCategoryMissing.pick(english()) : QString();
}

QVariantList ExpenseFormController::categories() const
{
    const bool en = english();
    QVariantList out;
    for (db::ExpenseCategory c : accounts::kExpenseCategories) {
        out.append(QVariantMap{
            {"value", db::enumName(c)}, {"label", expenseCategoryLabel(c, en)}, {"icon", expenseCategoryIcon(c)}});
    }
    return out;
}

QString ExpenseFormController::categoryName() const
{
    return category_ ? db::enumName(*category_) : QString();
}

QString ExpenseFormController::dateText() const
{
    return texts::expenseDate.pick(english()) + QStringLiteral(": ") + context().formatCalendarDate(date_);
}

QString ExpenseFormController::currency() const
{
    // open formats the amount with this currency and save parses it with the same rule, so the
    // decimals agree. Without a port the gym's currency is taken as SYP.
    const QString gym = ports_.gymCurrency ? ports_.gymCurrency() : QStringLiteral("SYP");
    return accounts::expenseCurrency(edited_ ? edited_->currency : std::nullopt, gym);
}

QString ExpenseFormController::currencySuffix() const
{
    return frame::currencySymbolFor(frame::currencyInfoOf(currency()), context().locale());
}

QVariantMap ExpenseFormController::texts() const
{
    const bool en = english();
    return {{"amount", texts::expenseAmount.pick(en)}, {"category", texts::expenseCategory.pick(en)},
            {"note", texts::expenseNote.pick(en)},     {"noteHint", texts::expenseNoteHint.pick(en)},
            {"save", texts::saveExpense.pick(en)},     {"date", texts::expenseDate.pick(en)}};
}

void ExpenseFormController::setAmountText(const QString& text)
{
    // Kept as typed; parsing waits until save, so a half-typed amount shows no error.
    amountText_ = text;
}

void ExpenseFormController::setNoteText(const QString& text)
{
    noteText_ = text.left(kExpenseNoteMaxLength);
}

void ExpenseFormController::chooseCategory(const QString& name)
{
    if (saving_) return;
    const std::optional<db::ExpenseCategory> chosen = categoryNamed(name);
    if (!chosen) return;
    category_ = chosen;
    categoryError_ = false;
    emit changed();
}

void ExpenseFormController::openDatePicker(QObject* pickerModel) const
{
    auto* model = qobject_cast<frame::CalendarPickerModel*>(pickerModel);
    if (!model || saving_) return;
    model->open(expenseDatePick(gymToday(), date_, texts::expenseDate.pick(english())));
}

void ExpenseFormController::datePicked(const QString& isoDate)
{
    const QDate day = QDate::fromString(isoDate, Qt::ISODate);
    // An empty or malformed date is dropped and the earlier day stays.
    if (!day.isValid() || saving_) return;
    date_ = day;
    emit changed();
}

void ExpenseFormController::saveNow()
{
    [](ExpenseFormController* self) -> QCoro::Task<> { co_await self->save(); }(this);
}

QCoro::Task<> ExpenseFormController::save()
{
    // A second tap during a write ends here, so one expense is not created twice.
    if (saving_) co_return;
    const bool en = english();
    const QString code = currency();
    const std::optional<qint64> amount = frame::parseGroupedAmount(amountText_, code);
    // Tested apart from parsing, so that an amount over the limit gets its own message, which goes
    // before the general one.
    const bool tooLarge = frame::groupedAmountAboveLargest(amountText_, code);
    const bool amountOk = amount && *amount > 0 && !tooLarge;
    amountError_ = tooLarge   ? frame::largestAmountMessage(context(), code, en)
                   : amountOk ? QString()
                              : texts::expenseAmountInvalid.pick(en);
    // Both errors are set before the early return, so the user sees them together.
    categoryError_ = !category_;
    emit changed();
    const std::optional<qint64> user = ports_.userId ? ports_.userId() : std::nullopt;
    if (!amountOk || !category_ || !user) co_return;

    // What the steps after the write need, taken now: the sheet may be gone by then.
    QPointer<ExpenseFormController> self(this);
    const ExpenseFormPorts ports = ports_;
    const std::optional<db::ExpenseRow> edited = edited_;
    const db::ExpenseCategory category = *category_;
    const QString note = noteText_;
    const db::DateTime spentAt =
        accounts::expenseSpentAt(edited, date_, ports.now ? ports.now() : db::DateTime::nowUtc(), context().location());
    const QString language = en ? QStringLiteral("en") : QStringLiteral("ar");

    // Raised before the wait below; until it drops, save, chooseCategory and the two date picker
    // methods do nothing.
    saving_ = true;
    emit changed();
    std::exception_ptr error;
    try {
        if (edited) {
            // A missing port is thrown so that it takes the same path as a failed write: message
            // shown, saving_ cleared, form left open.
            if (!ports.update) throw std::logic_error("no expenses repository");
            co_await ports.update(edited->id, *amount, category, note, *user, spentAt);
        } else {
            if (!ports.create) throw std::logic_error("no expenses repository");
            co_await ports.create(*amount, category, code, note, *user, spentAt);
        }
        db::faultPoint(db::FaultPoint::writeBeforeSyncPoke);
        if (ports.afterWrite) ports.afterWrite();
    } catch (...) {
        error = std::current_exception();
    }
    // A failed write never goes unnoticed, even when the sheet is gone meanwhile.
    if (error && ports.showMessage) ports.showMessage(server::localWriteErrorMessage(language, error));
    // After the wait, the steps above use local copies; members may be touched only once this
    // check has passed.
    if (!self) co_return;
    saving_ = false;
    emit changed();
    // After an error the form stays open with what was typed, ready for another try.
    if (error || !shown_) co_return;
    shown_ = false;
    emit saved(edited.has_value());
    emit closeRequested();
}

}  // namespace korvane::accountsviews

/*
 * Turns the expense providers into plain values for QML and carries the user's actions back to
 * them. attach links the providers to the one changed signal, and QML then reads the getters
 * again; these compute from the providers on each call and keep no copy. mode decides which
 * getters have content: totals and rows are empty unless it is "rows", and error unless it is
 * "error". Refresh and delete run as coroutines that may outlive the controller, so they hold it
 * through a QPointer and check it after the wait.
 */
#include "app/accounts/views/expenses_screen.h"

#include "app/accounts/views/accounts_texts.h"
#include "app/accounts/views/cash_book_texts.h"
#include "app/accounts/views/expense_form.h"
#include "app/accounts/views/expense_texts.h"
#include "app/accounts/views/report_views.h"
#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/server/api_error.h"

#include <QLoggingCategory>

namespace korvane::accounts {

namespace {

Q_LOGGING_CATEGORY(expensesScreenLog, "korvane.accounts.expenses")

std::optional<db::ExpenseCategory> categoryOfFilterValue(const QString& value)
{
    // Goes back from the text of a filter chip to its category by comparing with enumName, the
    // same function that filters() uses to write the value. The empty value of the "all" chip
    // matches nothing and gives none, which means no filter; so does an unknown name.
    for (db::ExpenseCategory k : kExpenseCategories) {
        if (db::enumName(k) == value) return k;
    }
    return std::nullopt;
}

// The owner's delete from the list: the signed-in user (0 when none) performs it, and a
// sync is asked for once it is written.
QCoro::Task<void> deleteListedExpense(frame::ProviderContainer& c, QString id)
{
    const accountsviews::ExpenseFormPorts ports = accountsviews::expenseFormPortsOf(c);
    const qint64 user = ports.userId ? ports.userId().value_or(0) : 0;
    // The shared pointer keeps the repository alive while the delete is waiting. Everything needed
    // from the container is read before the wait, so c is not touched after it.
    const std::shared_ptr<ExpensesRepository> repository = c.read(expensesRepositoryProvider).repository;
    const std::function<void()> afterWrite = ports.afterWrite;
    // A failed delete throws from here, so afterWrite is skipped and runDelete receives the
    // exception.
    co_await repository->deleteExpense(std::move(id), user);
    if (afterWrite) afterWrite();
}

}  // namespace

QVariantMap ExpenseTileView::toMap() const
{
    // These keys are the names QML reads, so renaming one here means renaming it there as well.
    return {{QStringLiteral("key"), key},
            {QStringLiteral("id"), id},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("amount"), amount},
            {QStringLiteral("waitingToSync"), waitingToSync}};
}

ExpenseTileView expenseTileView(const db::ExpenseRow& row, const QString& gymCurrency, const frame::GymContext& ctx,
                                bool english)
{
    QStringList subtitle;
    // A missing note and one of blanks only are treated alike: the subtitle is then just the date.
    // With the note " September rent " it becomes "September rent", the dot and the date.
    const QString note = row.note.value_or(QString()).trimmed();
    if (!note.isEmpty()) subtitle << note;
    subtitle << ctx.formatShortDate(row.spentAt.toQDateTime());
    return {.key = QStringLiteral("expense-") + row.id,
            .id = row.id,
            .icon = accountsviews::expenseCategoryIcon(row.category),
            .title = accountsviews::expenseCategoryLabel(row.category, english),
            .subtitle = subtitle.join(QStringLiteral(" · ")),
            .amount = ctx.formatMoney(row.amount, expenseCurrency(row.currency, gymCurrency)),
            .waitingToSync = !row.syncedAt.has_value()};
}

QStringList expenseTotalLines(const QList<db::ExpenseRow>& rows, const QString& gymCurrency,
                              const frame::GymContext& ctx)
{
    // Sums are kept per currency and never converted or added together, so expenses in two
    // currencies give two lines. expenseTotalsOrder sets the order of the lines.
    const QMap<QString, qint64> totals = periodExpenseTotals(rows, gymCurrency);
    QStringList lines;
    for (const QString& code : expenseTotalsOrder(totals, gymCurrency)) lines << ctx.formatMoney(totals[code], code);
    return lines;
}

ExpensesController::ExpensesController(QObject* parent) : QObject(parent) {}

void ExpensesController::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    if (frame::ProviderContainer* c = frame::AppScope::containerFor(app)) attach(*c);
    emit changed();
}

void ExpensesController::attach(frame::ProviderContainer& c)
{
    // Old links go first: attaching a second time would otherwise leave the former container's
    // providers, or duplicates of the same ones, still firing changed.
    for (const auto& link : std::as_const(links_)) disconnect(link);
    links_.clear();
    c_ = &c;
    // These are the providers the getters read. A getter that starts to use another one needs it
    // in this list, or QML keeps showing the old value when it changes.
    for (frame::Notifier* n : std::initializer_list<frame::Notifier*>{
             &c.read(expensesListProvider), &c.read(expenseCategoryFilterProvider), &c.read(frame::localeProvider),
             &c.read(frame::gymContextProvider), &c.read(frame::gymCurrencyProvider),
             &c.read(frame::sessionProvider)}) {
        links_ << connect(n, &frame::Notifier::changed, this, &ExpensesController::changed);
    }
    emit changed();
}

bool ExpensesController::english() const
{
    // Without a container this is false, so the texts come out in Arabic.
    return c_ && c_->read(frame::localeProvider).state() == QLatin1String("en");
}

QString ExpensesController::title() const
{
    return cashtx::expensesTitle.pick(english());
}

QString ExpensesController::mode() const
{
    if (!c_) return QStringLiteral("loading");
    const auto& list = c_->read(expensesListProvider);
    // The value is checked before the error, so a list that still holds its rows keeps showing
    // them even if an error is present too. The error page is for a list with nothing to show.
    if (list.hasValue()) return list.value().isEmpty() ? QStringLiteral("empty") : QStringLiteral("rows");
    return list.error() ? QStringLiteral("error") : QStringLiteral("loading");
}

QVariantMap ExpensesController::error() const
{
    // This check also covers a controller without a container, because mode() is then "loading";
    // totals() and rows() rely on the same thing.
    if (mode() != QLatin1String("error")) return {};
    return reportErrorView(c_->read(expensesListProvider).error(), english()).toMap();
}

QVariantMap ExpensesController::empty() const
{
    const bool en = english();
    return {{QStringLiteral("icon"), QStringLiteral("receipt")},
            {QStringLiteral("title"), cashtx::noExpensesTitle.pick(en)},
            {QStringLiteral("body"), cashtx::noExpensesBody.pick(en)}};
}

QVariantList ExpensesController::filters() const
{
    const bool en = english();
    // The "all" chip carries an empty value, which is also what filter() returns when no category
    // is set, so the comparison in QML selects it.
    QVariantList out{QVariantMap{{QStringLiteral("value"), QString()},
                                 {QStringLiteral("label"), cashtx::allCategories.pick(en)},
                                 {QStringLiteral("objectName"), QStringLiteral("expense-filter-all")}}};
    for (db::ExpenseCategory k : kExpenseCategories) {
        out.append(QVariantMap{{QStringLiteral("value"), db::enumName(k)},
                               {QStringLiteral("label"), accountsviews::expenseCategoryLabel(k, en)},
                               {QStringLiteral("icon"), accountsviews::expenseCategoryIcon(k)},
                               {QStringLiteral("objectName"), QStringLiteral("expense-filter-") + db::enumName(k)}});
    }
    return out;
}

QString ExpensesController::filter() const
{
    if (!c_) return {};
    const auto& f = c_->read(expenseCategoryFilterProvider).state();
    return f ? db::enumName(*f) : QString();
}

QStringList ExpensesController::totals() const
{
    if (mode() != QLatin1String("rows")) return {};
    return expenseTotalLines(c_->read(expensesListProvider).value(), c_->read(frame::gymCurrencyProvider).value(),
                             c_->read(frame::gymContextProvider).value());
}

QVariantList ExpensesController::rows() const
{
    QVariantList out;
    if (mode() != QLatin1String("rows")) return out;
    // Language, context and currency are read once before the loop, so all the tiles of one call
    // are formatted alike.
    const bool en = english();
    const frame::GymContext ctx = c_->read(frame::gymContextProvider).value();
    const QString gymCurrency = c_->read(frame::gymCurrencyProvider).value();
    for (const db::ExpenseRow& row : c_->read(expensesListProvider).value()) {
        out.append(expenseTileView(row, gymCurrency, ctx, en).toMap());
    }
    return out;
}

bool ExpensesController::rowsOpen() const
{
    if (!c_) return false;
    // With nobody signed in there is no snapshot, and the rows stay closed.
    const std::optional<frame::SessionSnapshot> s = c_->read(frame::sessionProvider).current();
    return s && s->role == frame::UserRole::owner;
}

QVariantMap ExpensesController::texts() const
{
    const bool en = english();
    return {{QStringLiteral("periodTotal"), cashtx::periodTotal.pick(en)},
            {QStringLiteral("addExpense"), cashtx::addExpense.pick(en)},
            {QStringLiteral("editExpense"), cashtx::editExpense.pick(en)},
            {QStringLiteral("deleteExpense"), cashtx::deleteExpense.pick(en)},
            {QStringLiteral("deleteQuestion"), cashtx::deleteQuestion.pick(en)},
            {QStringLiteral("cancel"), cashtx::cancel.pick(en)},
            {QStringLiteral("waitingToSync"), cashtx::waitingToSync.pick(en)},
            {QStringLiteral("errorTitle"), accounts::texts::loadFailedTitle.pick(en)},
            {QStringLiteral("tryAgain"), accounts::texts::tryAgain.pick(en)}};
}

void ExpensesController::chooseFilter(const QString& value)
{
    if (!c_) return;
    c_->read(expenseCategoryFilterProvider).setState(categoryOfFilterValue(value));
}

void ExpensesController::retry()
{
    if (c_) c_->read(expensesListProvider).rerun();
}

void ExpensesController::refresh()
{
    if (!c_ || refreshing_) return;
    // The lambda captures nothing on purpose. Its parameters are copied into the coroutine and
    // last as long as it does, while captures would go away with the temporary lambda at the end
    // of this statement.
    [](QPointer<ExpensesController> self, frame::ProviderContainer* c) -> QCoro::Task<> {
        self->refreshing_ = true;
        emit self->changed();
        try {
            co_await refreshExpenses(*c);
        } catch (const std::exception& e) {
            // A failed refresh is only logged; execution goes on to clear the flag, so the user
            // can pull again.
            qCWarning(expensesScreenLog) << "refresh failed:" << e.what();
        }
        if (!self) co_return;
        self->refreshing_ = false;
        emit self->changed();
    }(QPointer<ExpensesController>(this), c_);
}

void ExpensesController::formClosed(bool saved, bool editing)
{
    // Closing the sheet without saving stays silent.
    if (!saved || !c_) return;
    c_->read(frame::messengerKeyProvider)
        .show((editing ? cashtx::expenseUpdated : cashtx::expenseRecorded).pick(english()));
}

void ExpensesController::deleteExpense(const QString& id)
{
    // An id already in deleting_ is refused, so a second tap cannot start the same delete twice.
    // Other rows can still be deleted meanwhile.
    if (!c_ || id.isEmpty() || deleting_.contains(id)) return;
    runDelete(QPointer<ExpensesController>(this), c_, id);
}

QCoro::Task<> ExpensesController::runDelete(QPointer<ExpensesController> self, frame::ProviderContainer* c, QString id)
{
    self->deleting_.insert(id);
    emit self->changed();
    // The language is taken before the wait, so the message comes in the one in use when the
    // delete began.
    const bool en = self->english();
    std::exception_ptr failure;
    try {
        co_await deleteListedExpense(*c, id);
    } catch (...) {
        // The exception is kept rather than handled here, so that success and failure both pass
        // through the clean-up of deleting_ below. Otherwise a failed delete would leave its id
        // blocked.
        failure = std::current_exception();
    }
    // If the controller was destroyed during the wait, the delete has still run its course, but no
    // snack bar is shown.
    if (!self) co_return;
    self->deleting_.remove(id);
    emit self->changed();
    auto& messenger = c->read(frame::messengerKeyProvider);
    if (failure) {
        qCWarning(expensesScreenLog) << "deleting an expense failed";
        messenger.show(server::localWriteErrorMessage(en ? QStringLiteral("en") : QStringLiteral("ar"), failure));
        co_return;
    }
    messenger.show(cashtx::expenseDeleted.pick(en));
}

}  // namespace korvane::accounts

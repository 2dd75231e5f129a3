/*
 * Runs the gym profile form from filling to saving, and the list behind its time-zone picker. The
 * form reaches the app only through a set of callable ports: fill() copies the session's gym into
 * the fields once, the setters change them, and save() checks them, sends them and sorts a refusal
 * into field errors or one general error. Field errors meet in shown_, which validate() rebuilds
 * from the server's complaints and the local checks. The picker keeps a full list and a filtered
 * one, and its getters read the filtered one.
 */
#include "app/settings/views/gym_details.h"

#include "app/frame/frame_providers.h"
#include "app/frame/gym_context.h"
#include "app/frame/views/app_scope.h"
#include "app/members/core/phone_number.h"
#include "app/server/api_error.h"
#include "app/server/session/session_providers.h"
#include "app/settings/data/gym_profile.h"
#include "app/settings/data/gym_repository.h"
#include "app/settings/views/gym_staff_texts.h"

#include <QLoggingCategory>

namespace korvane::settings {

namespace {

Q_LOGGING_CATEGORY(gymDetailsLog, "korvane.settings.gym")

const QString gymNameKey = QStringLiteral("name");
const QString gymPhoneKey = QStringLiteral("phone");
const QString gymCityKey = QStringLiteral("city");
const QString gymZoneKey = QStringLiteral("timezone");
const QString gymCurrencyKey = QStringLiteral("currency");
const QString gymLocaleKey = QStringLiteral("locale");

// The order matters: save() reveals the first failing key in this list, so when both the name and
// the phone fail, the page goes to "name". The header's error getters look up the same strings as
// literals, so a key renamed here must be renamed there too.
const QStringList& gymFormKeys()
{
    static const QStringList keys{gymNameKey, gymPhoneKey, gymCityKey, gymZoneKey, gymCurrencyKey, gymLocaleKey};
    return keys;
}

// Turns a ProviderError into null, so that a container without a usable session controller means
// "no gym yet" to the form and not an exception in the middle of setApp().
session::SessionController* gymFormSession(frame::ProviderContainer& c)
{
    try {
        return &session::sessionController(c);
    } catch (const frame::ProviderError&) {
        return nullptr;
    }
}

}  // namespace

// Each port keeps a pointer to the container and reads its provider only when called, so a
// language or session change is seen without building the ports again. The container must
// therefore outlive the ports and their copies.
GymDetailsPorts gymDetailsPortsOf(frame::ProviderContainer& c)
{
    GymDetailsPorts p;
    frame::ProviderContainer* pc = &c;
    p.updateGym = [pc](QJsonObject body) { return pc->read(gymRepositoryProvider).updateGym(std::move(body)); };
    p.gym = [pc]() -> std::optional<server::Gym> {
        auto* s = gymFormSession(*pc);
        if (!s || !s->session()) return std::nullopt;
        return s->session()->gym;
    };
    p.english = [pc] { return pc->read(frame::localeProvider).state() == QLatin1String("en"); };
    p.showMessage = [pc](const QString& text) { pc->read(frame::messengerKeyProvider).show(text); };
    return p;
}

GymDetailsForm::GymDetailsForm(QObject* parent) : QObject(parent) {}

void GymDetailsForm::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    frame::ProviderContainer* c = frame::AppScope::containerFor(app);
    if (!c) return;
    // Setting the ports already tries to fill the form, so a session that is known by now needs no
    // signal. The watch below serves the other case, a session that arrives later.
    setPorts(gymDetailsPortsOf(*c));
    // Until the session's gym is known; after that the fields are the user's.
    disconnect(sessionWatch_);
    sessionWatch_ = connect(&c->read(frame::sessionProvider), &frame::Notifier::changed, this, [this] {
        if (!loaded_) fill();
    });
    // The texts and option labels are worked out on each read through the english port, so
    // announcing changed() is enough to show them in the new language; no field is touched.
    connect(&c->read(frame::localeProvider), &frame::Notifier::changed, this, &GymDetailsForm::changed);
}

void GymDetailsForm::setPorts(GymDetailsPorts ports)
{
    ports_ = std::move(ports);
    fill();
    emit changed();
}

void GymDetailsForm::fill()
{
    // Fills once only. A later session change must not overwrite what the user has typed, so
    // loaded_ is set and the watch is cut as soon as a gym is found; without a gym nothing changes
    // and a later call can try again.
    if (loaded_ || !ports_.gym) return;
    const std::optional<server::Gym> gym = ports_.gym();
    if (!gym) return;
    loaded_ = true;
    disconnect(sessionWatch_);
    // Set before the phone, which is put into its input form by this country; localCheck() later
    // reads the typed number by the same one. A gym without a country counts as "SY".
    country_ = gym->country.isEmpty() ? QStringLiteral("SY") : gym->country;
    name_ = gym->name;
    phone_ = members::phoneForInput(gym->phone, country_);
    city_ = gym->city.value_or(QString());
    timezone_ = gym->timezone;
    currency_ = gym->currency;
    // Kept apart from currency_, which follows the user's choice. The list of choices is built
    // from this one, so picking another currency does not change what the list is built on.
    gymCurrency_ = gym->currency;
    locale_ = gym->locale;
    emit changed();
}

QStringList GymDetailsForm::currencyCodes() const
{
    QStringList codes = gymCurrencyChoices(gymCurrency_);
    // A code chosen here is always one of the list's; kept for safety all the same.
    if (!currency_.isEmpty() && !codes.contains(currency_)) {
        codes << currency_;
        codes.sort();
    }
    return codes;
}

QVariantList GymDetailsForm::currencyOptions() const
{
    const bool arabic = !english();
    QVariantList out;
    for (const QString& code : currencyCodes()) {
        // An Arabic item opens with the Latin code: a right-to-left mark keeps the code at
        // its start (the right), or the line runs left to right and the symbol reads first.
        const QString label = gymCurrencyItemText(code, arabic);
        out << QVariantMap{{"value", code}, {"label", arabic ? QChar(0x200F) + label : label}};
    }
    return out;
}

// Looks the code up in the same list that currencyOptions() walks, so the index fits the rows
// shown. A non-empty code is always in that list; -1 can come up only while currency_ is empty.
int GymDetailsForm::currencyIndex() const
{
    return int(currencyCodes().indexOf(currency_));
}

QVariantList GymDetailsForm::localeOptions() const
{
    const bool en = english();
    return {QVariantMap{{"value", QStringLiteral("ar")}, {"label", gymtexts::arabicLanguage.pick(en)}},
            QVariantMap{{"value", QStringLiteral("en")}, {"label", gymtexts::englishLanguage.pick(en)}}};
}

QVariantMap GymDetailsForm::texts() const
{
    const bool en = english();
    // Isolated, so that the Arabic text around the sample does not reorder its parts.
    const QString sample = frame::bidiIsolate(gymtexts::phoneSample.pick(en));
    return {{"title", gymtexts::gymDetails.pick(en)},
            {"name", gymtexts::gymName.pick(en)},
            {"phone", gymtexts::gymPhone.pick(en)},
            {"phoneHint", gymtexts::phoneHintPrefix.pick(en) + sample},
            {"city", gymtexts::city.pick(en)},
            {"timezone", gymtexts::timeZone.pick(en)},
            {"currency", gymtexts::currency.pick(en)},
            {"currencyNote", gymtexts::currencyNote.pick(en)},
            {"language", gymtexts::gymLanguage.pick(en)},
            {"languageNote", gymtexts::gymLanguageNote.pick(en)},
            {"save", gymtexts::save.pick(en)},
            {"search", gymtexts::searchZones.pick(en)}};
}

void GymDetailsForm::chooseTimeZone(const QString& zone)
{
    // Ignored during a save, so the form keeps showing the values that were sent. An empty zone is
    // dropped too, but the name is not checked against the known zones here.
    if (saving_ || zone.isEmpty()) return;
    timezone_ = zone;
    emit changed();
}

void GymDetailsForm::chooseCurrency(const QString& code)
{
    if (saving_ || code.isEmpty()) return;
    currency_ = code;
    emit changed();
}

void GymDetailsForm::chooseLocale(const QString& locale)
{
    if (saving_ || (locale != QLatin1String("ar") && locale != QLatin1String("en"))) return;
    locale_ = locale;
    emit changed();
}

// Only the name and the phone have a local rule; for the other keys a complaint can come only from
// the server. A name of spaces fails because it is trimmed first, while an empty phone passes: it
// is optional, and only a typed number must normalise for the gym's country.
std::optional<QString> GymDetailsForm::localCheck(const QString& key) const
{
    const bool en = english();
    if (key == gymNameKey) {
        if (name_.trimmed().isEmpty()) return gymtexts::fieldRequired.pick(en);
    } else if (key == gymPhoneKey) {
        const QString typed = phone_.trimmed();
        if (!typed.isEmpty() && !members::normalizePhoneE164(typed, country_)) {
            return gymtexts::phoneInvalidPrefix.pick(en) + frame::bidiIsolate(gymtexts::phoneSample.pick(en))
                   + QLatin1Char('.');
        }
    }
    return std::nullopt;
}

bool GymDetailsForm::validate()
{
    shown_.clear();
    for (const QString& key : gymFormKeys()) {
        // The server's word goes before the local check, so a field that passes here but was
        // refused there still shows why.
        const std::optional<QString> message =
            serverErrors_.contains(key) ? std::optional<QString>(serverErrors_.value(key)) : localCheck(key);
        if (message) shown_.insert(key, *message);
    }
    emit changed();
    return shown_.isEmpty();
}

void GymDetailsForm::saveNow()
{
    // The lambda captures nothing and takes the form as a parameter. Parameters are copied into
    // the coroutine's frame, while captures would live in the lambda object, which is gone at the
    // end of this statement with the save still waiting.
    [](GymDetailsForm* self) -> QCoro::Task<> { co_await self->save(); }(this);
}

QCoro::Task<bool> GymDetailsForm::save()
{
    // A second press during a save stops here, and so does a save before fill() has run, which
    // would send empty fields in place of the gym's real ones.
    if (saving_ || !loaded_ || !ports_.updateGym) co_return false;
    const bool en = english();
    // Must come before validate(), which counts server errors as failures: a complaint left from
    // the last try would block every later save, even after the field was corrected.
    generalError_.clear();
    serverErrors_.clear();
    if (!validate()) {
        for (const QString& key : gymFormKeys()) {
            if (shown_.contains(key)) {
                emit revealRequested(key);
                break;
            }
        }
        if (ports_.showMessage) ports_.showMessage(gymtexts::checkHighlightedFields.pick(en));
        co_return false;
    }
    saving_ = true;
    emit changed();

    const QJsonObject body = gymProfileBody({.name = name_,
                                             .phone = phone_,
                                             .city = city_,
                                             .timezone = timezone_,
                                             .currency = currency_,
                                             .locale = locale_,
                                             .country = country_});
    // The page can be destroyed while the request runs. The pointer turns null then, and the
    // copied ports live in the coroutine's frame, so the call does not depend on the form still
    // being there.
    QPointer<GymDetailsForm> self(this);
    const GymDetailsPorts ports = ports_;
    // Failures are only stored in the handlers, so success, refusal and other errors all pass the
    // one check for a closed page before a member is touched.
    std::optional<server::ApiException> refused;
    std::exception_ptr failed;
    try {
        co_await ports.updateGym(body);
    } catch (const server::ApiException& e) {
        refused = e;
    } catch (...) {
        failed = std::current_exception();
    }
    // A page left meanwhile shows nothing; the server's change and the session stand.
    if (!self || !open_) co_return !refused && !failed;
    saving_ = false;
    const QString language = en ? QStringLiteral("en") : QStringLiteral("ar");
    if (refused) {
        if (refused->code() == server::ApiErrorCode::validationFailed && !refused->details().isEmpty()) {
            for (const QString& key : gymFormKeys()) {
                if (const auto message = server::fieldErrorOf(*refused, key)) serverErrors_.insert(key, *message);
            }
            // The details may name only fields outside this form, country for example. No row
            // could show that, so the message becomes the general one and the refusal does not go
            // unseen.
            if (serverErrors_.isEmpty()) generalError_ = server::errorMessageFor(*refused, language);
            // Run again to carry the new server errors into shown_, which the error getters read.
            validate();
        } else {
            generalError_ = server::errorMessageFor(*refused, language);
        }
        emit changed();
        co_return false;
    }
    if (failed) {
        // An unreadable answer, or a local write after the server took the change.
        try {
            // Thrown again only to learn its type: a standard exception has a text for the log,
            // anything else is logged without one. The user sees the same general message in both
            // cases.
            std::rethrow_exception(failed);
        } catch (const std::exception& e) {
            qCWarning(gymDetailsLog) << "saving the gym profile failed:" << e.what();
        } catch (...) {
            qCWarning(gymDetailsLog) << "saving the gym profile failed";
        }
        generalError_ = gymtexts::somethingWentWrong.pick(en);
        emit changed();
        co_return false;
    }
    emit changed();
    if (ports.showMessage) ports.showMessage(gymtexts::saved.pick(en));
    emit closeRequested();
    co_return true;
}

TimeZonePickerState::TimeZonePickerState(QObject* parent) : QObject(parent) {}

QStringList TimeZonePickerState::zones() const
{
    QStringList names;
    names.reserve(shown_.size());
    for (const TimeZoneRow& r : shown_) names << r.zone;
    return names;
}

QVariantList TimeZonePickerState::rows() const
{
    QVariantList out;
    out.reserve(shown_.size());
    for (const TimeZoneRow& r : shown_) {
        const QString place = english_ ? r.placeEnglish : r.placeArabic;
        // The offset keeps its sign and colon in an Arabic line.
        const QString offset = frame::bidiIsolate(utcOffsetText(r.offsetSeconds));
        out.append(QVariantMap{{QStringLiteral("zone"), r.zone},
                               {QStringLiteral("place"), place.isEmpty() ? offset : place + QStringLiteral(" · ") + offset}});
    }
    return out;
}

void TimeZonePickerState::setEnglish(bool english)
{
    if (english == english_) return;
    english_ = english;
    emit changed();
}

QString TimeZonePickerState::emptyText() const
{
    // Before the first opening both lists are empty, and that must not read as a failed search;
    // the text appears only when there were zones to search.
    return shown_.isEmpty() && !all_.isEmpty() ? gymtexts::noZoneMatches.pick(english_) : QString();
}

void TimeZonePickerState::open(const QString& current)
{
    openAt(current, QDateTime::currentDateTimeUtc());
}

void TimeZonePickerState::openAt(const QString& current, const QDateTime& now)
{
    // Builds the full list anew and shows all of it, so a search left from the last opening is
    // forgotten.
    all_ = timeZoneRows(timeZoneNames(), now);
    shown_ = all_;
    current_ = current;
    emit changed();
}

void TimeZonePickerState::search(const QString& query)
{
    // Filters the full list, not the rows shown, so deleting letters brings rows back: after "da"
    // and then "d", the second search again looks through all zones.
    shown_ = searchTimeZones(all_, query);
    emit changed();
}

}  // namespace korvane::settings

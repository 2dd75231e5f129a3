/*
 * Turns enum values into text and back. Each enum has an EnumInfo specialisation holding its type
 * name and an array of value names, and a value's number is the index into that array. enumName
 * and enumText go from value to text, tryParseEnum and parseEnum from text to value, both over the
 * same array, so a name written by one is readable by the other.
 */
#pragma once
// The enumerations stored in columns, by value name, in declaration order.
#include "app/database/db_error.h"

#include <QString>
#include <array>
#include <cstddef>
#include <string_view>

namespace korvane::db {

// The enumerators have no explicit numbers, so they count from 0 and line up with the name lists
// below. Inserting or reordering one needs the same change in its list, or values take each
// other's text.
enum class GymStatus { active, suspended, archived };
enum class UserRole { owner, staff, checkin };
enum class PlanType { membership, daily };
enum class PlanAudience { all, female, male };
enum class Gender { m, f };
enum class CardStatus { none, pending, sent, failed, skipped };
enum class SubscriptionStatus { active, expiring, expired, frozen, cancelled, upcoming };
enum class PaymentMethod { cash };
enum class CheckinMethod { qr, manual };
enum class CheckinResult { allowed, expired, frozen, unknown, upcoming };
enum class ExpenseCategory { rent, salaries, maintenance, purchases, other };
enum class PendingOpState { pending, rejected };

// Declared but not defined, so an enum without a specialisation fails the StoredEnum constraint.
template <typename E>
struct EnumInfo;

// The array's length comes from the arguments alone; the compiler does not compare it with the
// number of enumerators.
#define KORVANE_ENUM_INFO(E, ...)                                                     \
    template <>                                                                       \
    struct EnumInfo<E> {                                                              \
        static constexpr std::string_view typeName = #E;                              \
        static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__}); \
    };

KORVANE_ENUM_INFO(GymStatus, "active", "suspended", "archived")
KORVANE_ENUM_INFO(UserRole, "owner", "staff", "checkin")
KORVANE_ENUM_INFO(PlanType, "membership", "daily")
KORVANE_ENUM_INFO(PlanAudience, "all", "female", "male")
KORVANE_ENUM_INFO(Gender, "m", "f")
KORVANE_ENUM_INFO(CardStatus, "none", "pending", "sent", "failed", "skipped")
KORVANE_ENUM_INFO(SubscriptionStatus, "active", "expiring", "expired", "frozen", "cancelled", "upcoming")
KORVANE_ENUM_INFO(PaymentMethod, "cash")
KORVANE_ENUM_INFO(CheckinMethod, "qr", "manual")
KORVANE_ENUM_INFO(CheckinResult, "allowed", "expired", "frozen", "unknown", "upcoming")
KORVANE_ENUM_INFO(ExpenseCategory, "rent", "salaries", "maintenance", "purchases", "other")
KORVANE_ENUM_INFO(PendingOpState, "pending", "rejected")
#undef KORVANE_ENUM_INFO

template <typename E>
concept StoredEnum = requires
{
    EnumInfo<E>::names;
};

// The value's name, as its column stores it ("active").
template <StoredEnum E>
QString enumName(E value)
{
    // The index is not range-checked, so the value must be a declared enumerator: CardStatus::sent
    // is 2 and picks "sent".
    const std::string_view n = EnumInfo<E>::names[static_cast<std::size_t>(value)];
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

// The text form: the enum's name, "." and the value's name ("GymStatus.active").
template <StoredEnum E>
QString enumText(E value)
{
    const std::string_view t = EnumInfo<E>::typeName;
    return QString::fromLatin1(t.data(), static_cast<qsizetype>(t.size())) + QLatin1Char('.') + enumName(value);
}

// The value whose name equals the text exactly, or nullptr-like failure flag.
template <StoredEnum E>
bool tryParseEnum(QStringView text, E& out)
{
    const auto& names = EnumInfo<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The comparison is case-sensitive: "active" matches GymStatus, "Active" does not. On a
        // failed search `out` keeps its old value.
        if (text == QLatin1StringView(names[i].data(), static_cast<qsizetype>(names[i].size()))) {
            out = static_cast<E>(i);
            return true;
        }
    }
    return false;
}

// As tryParseEnum, failing with "No enum value with that name" for any other text.
template <StoredEnum E>
E parseEnum(QStringView text)
{
    E value{};
    if (!tryParseEnum(text, value)) {
        // The refused text travels as the error's argument, so a caller can report it.
        throw DbError(DbError::Kind::InvalidArgument, QStringLiteral("No enum value with that name"), text.toString());
    }
    return value;
}

}  // namespace korvane::db

#pragma once
// The one phone rule of the app: what a user typed, as an E.164 text or none.
#include <QString>

#include <optional>

namespace korvane::members {

// The phone-number library's country for a code (upper-cased); none when unknown.
std::optional<QString> isoCodeOf(const QString& countryCode);

std::optional<QString> normalizePhoneE164(const QString& text, const QString& countryCode);

// A stored number for editing: without the country's dial code when it starts with it.
QString phoneForInput(const std::optional<QString>& phone, const QString& countryCode);

}  // namespace korvane::members

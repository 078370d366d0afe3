#pragma once
// Time zones built from the system's time-zone data (/usr/share/zoneinfo, the tzdata package
// the system keeps current), so that the calendar follows the same rules as the rest of the
// desktop rather than the older copy built into ICU. Only Calendar.cpp includes this header.
// Any thread: zones read once are kept and handed out as copies.

#include <unicode/timezone.h>

#include <memory>
#include <string_view>

namespace orvane {

// The zone of this IANA name ("Africa/Cairo") from the system's data: nothing when the name is
// not a plain zone name, or the system has no readable file for it.
std::unique_ptr<icu::TimeZone> systemTimeZone(std::string_view id);

// The same, reading the zone files from `folder` (tests use their own files).
std::unique_ptr<icu::TimeZone> systemTimeZone(std::string_view id, std::string_view folder);

} // namespace orvane

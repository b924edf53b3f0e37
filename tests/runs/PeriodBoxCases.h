#pragma once

// Period boxes as typed, and whether the analyser reads the FROM and TO they
// give. The box check is held to this table, and so is the real analyser
// (tests/e2e/PeriodBoxesTest.cpp).

namespace kestrum::testing {

// Boxes FD FM FY TD TM TY; refusedBox -1 when both rows are read, else the
// box (0..5) the check names.
struct PeriodBoxCase {
  const char *boxes[6];
  int refusedBox;
};

inline constexpr int kAccepted = -1;
inline constexpr int FD = 0, FM = 1, FY = 2, TD = 3, TM = 4, TY = 5;

inline constexpr PeriodBoxCase kPeriodBoxCases[] = {
    // Absolute dates, a four-digit year, a time typed after the day.
    {{"", "", "", "", "", ""}, kAccepted}, // "FROM " and "TO ": no period
    {{"2026", "09", "05", "26", "09", "30"}, kAccepted},
    {{"26", "09", "05:1200", "26", "09", "30:2359"}, kAccepted},
    {{"26", "09", "05:0000", "", "", ""}, kAccepted},
    {{"26", "02", "31", "", "", ""}, kAccepted},   // the month's length is not checked
    {{"26", "09", "005", "", "", ""}, kAccepted},  // a day may have more digits
    {{" 26", "09", "05 ", "", "", ""}, kAccepted}, // blanks at the ends
    // Relative parts, alone or mixed with absolute ones.
    {{"-00", "-00", "-30", "-00", "-00", "-00"}, kAccepted},
    {{"-01", "-00", "+01", "-00", "-01", "31"}, kAccepted},
    {{"-00", "-00", "-112", "00", "-00", "-00"}, kAccepted},
    {{"-00", "-00", "-00:-06+01", "", "", ""}, kAccepted},
    {{"26", "09", "05:+06-30", "", "", ""}, kAccepted},
    // A whole date in one box, the others empty.
    {{"-00-00-30", "", "", "", "", "-00-00-00"}, kAccepted},
    {{"260905:1200", "", "", "", "260930", ""}, kAccepted},
    // Out of range: month 13 or 00, day 40 or 00, hour 24, minute 60.
    {{"26", "13", "05", "", "", ""}, FM},
    {{"26", "00", "05", "", "", ""}, FM},
    {{"26", "09", "40", "", "", ""}, FY},
    {{"26", "09", "00", "", "", ""}, FY},
    {{"26", "09", "05:2400", "", "", ""}, FY},
    {{"26", "09", "05:1260", "", "", ""}, FY},
    {{"26", "09", "05", "26", "13", "01"}, TM},
    {{"26", "09", "05", "2026", "09", "32"}, TY},
    {{"26", "9", "05", "", "", ""}, FM}, // "26905": month 90
    // Parts missing or too short, more than a date and time.
    {{"26", "09", "", "", "", ""}, FY},
    {{"2026", "", "", "", "", ""}, FM},
    {{"26", "09", "05:12", "", "", ""}, FY},
    {{"26", "09", "05:", "", "", ""}, FY},
    {{"", "", "05:1200", "", "", ""}, FY}, // a time is no date
    {{"-0", "-0", "-1", "", "", ""}, FD},
    {{"-00", "-00", "-1", "", "", ""}, FY},
    {{"26", "09", "05:12345", "", "", ""}, FY},
    {{"26", "09", "05", "26", "09", "30-"}, TY},
    // Characters no time holds.
    {{"26", "o9", "05", "", "", ""}, FM},
    {{"26", "09", "05", "26", "09", "3O"}, TY},
    {{"26", "0 9", "05", "", "", ""}, FM},
    {{"26", "09", "05 x", "", "", ""}, FY},
};

} // namespace kestrum::testing

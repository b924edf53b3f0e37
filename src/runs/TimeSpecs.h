#pragma once

#include <QString>

#include <optional>

namespace kestrum {

// The six boxes of the reporting period, as typed (From row: FD FM FY,
// To row: TD TM TY, each read Year, Month, Day).
struct PeriodBoxes {
  QString FD, FM, FY, TD, TM, TY;
};

// The FROM/TO commands for a reporting-period option (0 absolute, 1 relative,
// 2..6 the last 7/30/90/180/360 days, 7 everytime). nullopt for any other
// option: TimeSpecs is then left as it was. The boxes are written as typed,
// except that a four-digit year box gives its last two digits.

std::optional<QString> TimeSpecsForOption(int option, const PeriodBoxes &boxes);

// The period a run covers, in words, for the status bar: "whole log",
// "last week", "last 30 days", "from 26-10-01 to 26-10-31", "from
// -00-00-30 to -00-00-00", "up to 26-10-31", "from 26-10-01". nullopt for
// an option outside 0..7, which leaves the period in force as it was.
std::optional<QString> PeriodText(int option, const PeriodBoxes &boxes);

// A box whose row the analyser could not read as a FROM or TO time.
struct PeriodBoxProblem {
  int box = -1;    // 0..5: FD FM FY TD TM TY
  QString message; // names the box by its row and column labels
};

// Why the boxes cannot be used for option, or nullopt when they can. Only
// options 0 and 1 use the boxes; for them each row, joined as
// TimeSpecsForOption joins it, must be a time the analyser reads: empty, or
// yyMMdd with an optional :hhmm, each part optionally relative (+ or -).
std::optional<PeriodBoxProblem> CheckPeriodBoxes(int option, const PeriodBoxes &boxes);

} // namespace kestrum

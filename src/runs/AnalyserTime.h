#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace kestrum {

// The parts of a FROM or TO time as the analyser reads it:
// yyMMdd[:hhmm], each part two digits (the day two or more), each
// optionally preceded by + or - to count from the time of the run.
enum class TimePart { Year, Month, Day, Hour, Minute };

// Why the analyser would ignore a FROM or TO time text.
struct TimeTextFault {
  enum Kind {
    Character, // a character no time holds (a letter, a blank inside, a line break)
    Short,     // the part is missing or has too few digits
    Range,     // an absolute part out of its range (month 13, day 40, hour 24, minute 60)
    Extra,     // something follows a complete time
  };
  Kind kind;
  TimePart part; // the part being read (for Extra: the last part read)
  qsizetype at;  // where the part begins in the text (Character, Extra: the character)
  QString typed; // the part's digits as typed (Range)
};

// nullopt when the analyser reads text as a time; blanks at either end are
// ignored, and an empty text is a command without a time, which the analyser
// passes over as if there were none.
std::optional<TimeTextFault> ReadAnalyserTime(QStringView text);

} // namespace kestrum

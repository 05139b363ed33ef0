#pragma once
// File-name masks of the mailbox import: "*" stands for any run of characters
// (none included), "?" for exactly one character.

#include <QString>
#include <QStringView>

namespace kvorix::driver::ombrel {

// Whether the name matches the mask. A mask equal to the name, and the mask
// "*", match anything; otherwise an empty mask or name matches nothing.
// With ignoreCase both are compared in upper case.
bool MatchWildcardMask(const QString &name, const QString &mask, bool ignoreCase);

// The 1-based position at or after `from` where the pattern occurs in the
// text, "?" in the pattern matching any character; 0 when it does not occur.
int PatternPos(QStringView pattern, QStringView text, int from = 1);

} // namespace kvorix::driver::ombrel

#pragma once
// Small word routines: a word is a maximal run of characters outside a separator set.
// The placement reader splits "left,top,right,bottom" values with them, and property
// storage splits set texts and swaps decimal separators.

#include <QString>

namespace widgets {

// Every occurrence of pattern, scanning left to right, replaced by substitute; the
// inserted text is not scanned again. An empty pattern leaves the text as it is.
QString ReplaceEvery(const QString& text, const QString& pattern, const QString& substitute);

// The number of words; runs of separators count once, and leading or trailing
// separators make no empty word.
int CountTokens(const QString& text, const QString& separators);

// The 1-based position of the n-th word's first character; 0 when there is no such word.
int TokenPosition(int n, const QString& text, const QString& separators);

// The n-th word (1-based); empty when there is none.
QString PickToken(int n, const QString& text, const QString& separators);

}  // namespace widgets

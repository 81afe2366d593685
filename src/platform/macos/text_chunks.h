#pragma once

// macOS: text cut into the Unicode strings of key events, as a plain function without Apple
// headers, so that the unit tests run it on every system. An application takes each event's
// string as one insertion: a combining accent, an emoji's skin tone or joined family, or half of
// a flag arriving in the next event would show as a broken character.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovarek::platform::macos {

// Whether no grapheme boundary lies between before and c, where before_run counts the regional
// indicators (flag halves) just before c. A simplified form of Unicode's extended grapheme
// clusters: combining marks, variation selectors, emoji modifiers and tags, the zero width
// joiner with what it joins, and regional indicators in pairs.
bool continues_grapheme(char32_t before, char32_t c, std::size_t regional_indicators_before);

// The text (code points) in UTF-16 chunks of at most max_units, cut between graphemes. A grapheme
// longer than max_units alone is cut between its code points, never inside a surrogate pair.
std::vector<std::u16string> unicode_chunks(std::u32string_view text, std::size_t max_units);

}  // namespace tovarek::platform::macos

#pragma once
// A sentence that ends as one: the system's error texts don't, and a
// sentence after them would run on.
#include <string>

namespace pictrove::Sentence {

// `text` with a full stop after it, unless it is empty or already ends in
// ".", "!", "?" or "…" (a closing quotation mark or bracket after one too).
std::string ended(std::string text);

}  // namespace pictrove::Sentence

#include "wordsieve/wordsieve.h"

#include <utility>

#include "utils/panic.h"
#include "wordsieve/sieve.h"
#include "wordsieve/sources.h"

namespace velmoran::wordsieve {
namespace {

// Built on the first call; a fault in the built-in sources stops the program there.
const WordSieve& builtin_sieve() {
  static const WordSieve sieve = [] {
    Expected<WordSieve> built = WordSieve::build(letter_alias_source(), profanity_word_source());
    if (!built) panic("The word filter's tables cannot be built: " + built.error());
    return std::move(built).value();
  }();
  return sieve;
}

}  // namespace

std::string filter_profanity(std::string_view text) { return builtin_sieve().filter(text); }

std::string mask_segment(std::string_view segment) { return builtin_sieve().mask_segment(segment); }

std::string lookup_form(std::string_view text) { return builtin_sieve().lookup_form(text); }

}  // namespace velmoran::wordsieve

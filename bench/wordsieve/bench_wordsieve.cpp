// The word filter on one core: a 512-byte text of Latin and Cyrillic words,
// a tenth of them listed ones (some disguised), filtered whole, and one
// segment masked on its own. The tables are built, and each thread's
// working memory grown, before the timed runs.
//
// "allocs/text" counts the calls of the global operator new inside the timed
// region: the result string is the only one.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "wordsieve/wordsieve.h"
#include "../damage/counting_new.h"

namespace {

using namespace velmoran;

// 512 bytes: plain words of both scripts, punctuation, and one listed word
// in ten.
std::string mixed_text() {
  const std::vector<std::string> plain = {"hello", "привет", "team",  "дом",    "base",  "строим", "wall",
                                          "ночью", "wood",  "камни", "go",     "налево", "craft", "быстро",
                                          "lets",  "идём",  "fire",  "стена",  "north", "ладно"};
  const std::vector<std::string> listed = {"fuck", "сука", "Блять", "sh1t", "пи3да"};
  std::string text;
  for (std::size_t i = 0; text.size() < 512; ++i) {
    const std::string& word = i % 10 == 9 ? listed[(i / 10) % listed.size()] : plain[i % plain.size()];
    std::string piece = word + (i % 7 == 6 ? ", " : " ");
    if (text.size() + piece.size() > 512) piece = std::string(512 - text.size(), '.');
    text += piece;
  }
  return text;
}

void BM_FilterProfanity512(benchmark::State& state) {
  const std::string text = mixed_text();
  for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(wordsieve::filter_profanity(text));
  const std::uint64_t before = bench::g_allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(wordsieve::filter_profanity(text));
  state.counters["allocs/text"] =
      static_cast<double>(bench::g_allocations.load() - before) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FilterProfanity512)->Unit(benchmark::kMicrosecond);

void BM_MaskSegment(benchmark::State& state) {
  for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(wordsieve::mask_segment("Пиздец"));
  for (auto _ : state) benchmark::DoNotOptimize(wordsieve::mask_segment("Пиздец"));
}
BENCHMARK(BM_MaskSegment)->Unit(benchmark::kNanosecond);

}  // namespace

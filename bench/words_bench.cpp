// words_bench.cpp - the word functions where their cost depends on the input's shape: a wildcard match
// that fails after many stars, which a backtracking matcher takes exponential time over.
#include <benchmark/benchmark.h>

#include <string>

#include "words.h"

namespace {

// 3,000 "a"s against "a*a*...*a*b" with 40 stars: no match. The matcher goes back over the text at most
// once per star (here only the last star moves, one walk over the text); a recursive matcher, trying
// every split of the text among the stars, would not finish.
void BM_WildcardManyStarsNoMatch(benchmark::State &state)
{
    std::string text(3000, 'a');
    std::string pattern = "a";
    for (int i = 0; i < 40; i++) pattern += "*a";
    pattern += "*b";
    for (auto _ : state) benchmark::DoNotOptimize(is_wildcard_match(text.c_str(), pattern.c_str()));
}
BENCHMARK(BM_WildcardManyStarsNoMatch)->Unit(benchmark::kMicrosecond);

}  // namespace

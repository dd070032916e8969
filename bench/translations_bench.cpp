#include "bin/gui/translations.hpp"

#include <benchmark/benchmark.h>

namespace {

using velorin::gui::all_languages;
using velorin::gui::TextKey;
using velorin::gui::text_key_count;

// The views look every label up on each rebuild, so a lookup must stay a plain
// indexed read.
void BM_TranslateEveryKey(benchmark::State& state) {
    for (auto _ : state) {
        for (auto language : all_languages) {
            for (std::size_t key = 0; key < text_key_count; ++key) {
                benchmark::DoNotOptimize(velorin::gui::translate(language, static_cast<TextKey>(key)));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all_languages.size() * text_key_count));
}
BENCHMARK(BM_TranslateEveryKey);

}  // namespace

BENCHMARK_MAIN();

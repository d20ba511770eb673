// Reading and writing a player's record (game.json): a usual one, one with many members the game does not know,
// and hostile ones that are refused; each costs time in proportion to its text.

#include <benchmark/benchmark.h>

#include <string>

#include "app/record.h"

using namespace lumora;

namespace {

std::string withMembers(int n) {
  std::string text = "{\"level\":3,\"score\":1200";
  for (int i = 0; i < n; ++i) text += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
  return text + "}";
}

void BM_ParseRecord(benchmark::State& state, const std::string& text) {
  std::string why;
  for (auto _ : state) {
    auto record = parseRecord(text, why);
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_WriteRecord(benchmark::State& state, const std::string& text) {
  std::string why;
  const json data = *parseRecord(text, why);
  for (auto _ : state) benchmark::DoNotOptimize(recordText(data));
}

}  // namespace

BENCHMARK_CAPTURE(BM_ParseRecord, usual_100_members, withMembers(100));
BENCHMARK_CAPTURE(BM_ParseRecord, known_and_4000_unknown, withMembers(4000));
BENCHMARK_CAPTURE(BM_ParseRecord, refused_100000_unknown, withMembers(100000));
BENCHMARK_CAPTURE(BM_ParseRecord, refused_100000_levels_deep, std::string(100000, '[') + std::string(100000, ']'));
BENCHMARK_CAPTURE(BM_WriteRecord, usual_100_members, withMembers(100));
BENCHMARK_CAPTURE(BM_WriteRecord, known_and_4000_unknown, withMembers(4000));

BENCHMARK_MAIN();

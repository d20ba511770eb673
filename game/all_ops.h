#pragma once
// Every module registers its named operations here, so the game, the tests and the benchmarks know the same ones.

namespace lumora {

void registerAllOps();

}  // namespace lumora

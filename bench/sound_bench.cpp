// Sound: what music costs the event thread and memory, and what a restart in the same process leaves behind.
// Runs the game headless with the real mixer on SDL's dummy audio driver (the audio thread runs as on a
// device) and the shipped sounds.
//
//   playMusic     the event thread's time for one playMusic as the wheel calls it (loops -1, fade-in 3000 ms,
//                 the previous track fading out over 2000 ms), over the seven game tracks in turn; median of 35
//   three tracks  the peak growth of the resident and of the allocated memory while three tracks overlap (two fading out, one
//                 fading in) for one second of real time; median of 5
//   restarts      the resident memory after 1 and after 10 starts of the game in the same process
//
//   sound_bench   prints the three figures; exits 1 when the audio device cannot be opened

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/game.h"
#include "bench/bench_game.h"
#include "app/scheduler.h"
#include "app/sound.h"
#include "engine/display.h"
#include "engine/text.h"
#include "game/all_ops.h"
#include "game/startup.h"
#include "platform/desktop.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
const std::string kAssets = std::string(LUMORA_SOURCE_DIR) + "/assets";

double residentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// What the program has allocated and not freed, in MB.
double heapMb() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A headless game with the real mixer and the shipped assets; the first screens do nothing.
class Session {
 public:
  Session() {
    std::string templ = (fs::temp_directory_path() / "lumora-bench-XXXXXX").string();
    documents_ = mkdtemp(templ.data()) ? templ : std::string(".");
    lumora::Options o;
    o.resources = kAssets;
    o.documents = documents_;
    o.headless = true;
    o.offline = true;
    o.seed = 7;
    o.clock = 1798761600;
    lumora::clearOps();
    game_ = std::make_unique<lumora::Game>(o);
    lumora::setGame(game_.get());
    game_->log.setQuiet(true);
    lumora::bench::useDesktopPlatform(*game_, o, static_cast<float>(o.width), static_cast<float>(o.height));
    game_->mixer = engine::newSdlMixer();
    lumora::bench::registerOpsWithout({"titleScreen", "connectScreen", "progressAndRankingScreen",
                                        "disclaimerScreen", "ageSelectionScreen", "accessDB"});
  }
  ~Session() {
    game_->mixer.reset();
    game_->platform.reset();
    lumora::setGame(nullptr);
    std::error_code ec;
    fs::remove_all(documents_, ec);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  lumora::Game& game() { return *game_; }
  // One start of the game, its splash over.
  void start() {
    if (!game_->flags.startGameFromHere)
      lumora::launch();
    else
      lumora::startGame();
    game_->loop.advance(5000);
    game_->mixer->collect();
  }

 private:
  std::string documents_;
  std::unique_ptr<lumora::Game> game_;
};

}  // namespace

int main() {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (SDL_Init(0) != 0 || TTF_Init() != 0) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  int code = 0;
  {
    Session s;
    s.start();
    const double afterOne = residentMb();
    for (int i = 1; i < 10; ++i) s.start();
    const double afterTen = residentMb();

    lumora::G().set("musicOn", 1);
    const auto& tracks = lumora::V().gameMusic;
    // Memory first, so that no earlier track has left its memory to the allocator for these to reuse.
    std::vector<double> peaks, heapPeaks;
    for (int r = 0; r < 5; ++r) {
      s.game().mixer->stop(0);
      sleepMs(100);
      s.game().mixer->collect();
      const double base = residentMb(), heapBase = heapMb();
      double peak = base, heapPeak = heapBase;
      auto sample = [&] {
        peak = std::max(peak, residentMb());
        heapPeak = std::max(heapPeak, heapMb());
      };
      for (int k = 0; k < 3; ++k) {
        lumora::playMusic(tracks[static_cast<size_t>(r * 3 + k) % tracks.size()], -1, 3000, 2000);
        sleepMs(20);
        sample();
      }
      for (int t = 0; t < 100; ++t) {
        sleepMs(10);
        sample();
      }
      peaks.push_back(peak - base);
      heapPeaks.push_back(heapPeak - heapBase);
    }

    std::vector<double> costs;
    for (int i = 0; i < 35; ++i) {
      const auto t0 = Clock::now();
      lumora::playMusic(tracks[static_cast<size_t>(i) % tracks.size()], -1, 3000, 2000);
      costs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      if (!s.game().mixer->playing(lumora::V().musicChannel)) {
        std::fprintf(stderr, "no music plays: the audio device could not be opened\n");
        code = 1;
        break;
      }
      sleepMs(40);
      s.game().mixer->collect();
    }
    if (code == 0) {
      std::printf("playMusic on the event thread: median %.3f ms (min %.3f, max %.3f, %zu calls)\n",
                  median(costs), *std::min_element(costs.begin(), costs.end()),
                  *std::max_element(costs.begin(), costs.end()), costs.size());
      std::printf("three overlapping tracks: median peak growth %.2f MB resident, %.2f MB allocated (5 runs)\n",
                  median(peaks), median(heapPeaks));
    }
    std::printf("restarts: %.2f MB resident after 1 start, %.2f MB after 10 (%+.2f MB)\n", afterOne, afterTen,
                afterTen - afterOne);
  }
  engine::closeFonts();
  engine::releaseImageSurfaces();
  IMG_Quit();
  TTF_Quit();
  SDL_Quit();
  return code;
}

#pragma once
// Fields of V that belong to the corner icons, the economy, the get-more menu and the spin screen.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/loop.h"
#include "engine/node.h"

namespace lumora {

struct EconomyVars {
  // ---- Corner icons (the level picture is level_D, shared with the screens that test it)
  engine::Ref emoji_D, scoreTextObj_D, levelTextObj_D, heart_D, livesTextObj_D, goldCoin_D, goldTextObj_D;
  double topLineFontSize = 0, topLineFontY = 0;
  double iconsUnit = 0;  // the gap between the row's four parts, from the last full build
  std::optional<double> lastIconDisplayTime;  // game time of the last rebuild for overflow
  // Coins of debits still on their way out, and level badges still on their way in: already spent, already earned.
  int goldLeaving = 0;
  int levelsUnderWay = 0;

  // ---- Get-more menu: where the store goes on after a purchase (empty: nowhere in particular)
  std::function<void()> goHereAfterPurchase;
  // Set by a finished registration; the next spin screen pays the reward and clears it.
  bool getRewardForRegistration = false;

  // ---- Spin screen
  engine::Ref wheel_D, wheelLights_D, wheelText_D, standL_D, standR_D, spin_D, spinText_D, spin_C;
  engine::Ref spinResultPane_D, spinResult_D;
  engine::TweenId spinTransition = 0, wheelLightsTransition = 0, wheelLightsTransition2 = 0;
  double originalSpinY = 0, spinYoffset = 0;
  int rdm = 0;                 // the slot drawn for this spin
  double endingRotation = 0;   // degrees
  double lastSpinRotation = 0;  // the hub's last tilt
  engine::Color currentCategoryFill{1, 1, 1, 1};
  std::string spinResultText;
  bool askForRatingNotMoreThanOncePerSession = false;
  bool spinCategoryDrawn = false;  // one category is drawn per showing of the spin screen
};

// This run's fields of this kind: a part of V, rebuilt with it.
EconomyVars& economyVars();

}  // namespace lumora

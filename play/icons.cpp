/*
 * Keeps the row of four pictures with their numbers at the top of the screen in step with the
 * saved counters. displayIcons builds the row when it is not showing and otherwise only changes
 * its texts; both ways end in layOutRow, which places the parts from left to right. A full build
 * chooses the font size and gap and stores them in economyVars, where later refreshes find them.
 * When the numbers outgrow that size, the row is built again.
 */
#include "play/icons.h"

#include <algorithm>
#include <cmath>

#include "app/game.h"
#include "app/scheduler.h"
#include "play/economy_vars.h"

namespace lumora {

namespace {

using engine::NodePtr;

// A counter that has not been saved yet shows as 0.
std::string counterText(const char* field) { return G().text(field, "0"); }

// Puts every picture and number of the row in its place for font size f and unit u.
void layOutRow(double f, double u) {
  Vars& v = V();
  const double y0 = economyVars().topLineFontY;
  const float picTop = static_cast<float>(y0 + 0.005 * v.H);
  auto emoji = engine::lockAlive(economyVars().emoji_D), score = engine::lockAlive(economyVars().scoreTextObj_D);
  auto level = engine::lockAlive(v.level_D), levelText = engine::lockAlive(economyVars().levelTextObj_D);
  auto heart = engine::lockAlive(economyVars().heart_D), lives = engine::lockAlive(economyVars().livesTextObj_D);
  auto coin = engine::lockAlive(economyVars().goldCoin_D), gold = engine::lockAlive(economyVars().goldTextObj_D);
  // The parts are placed as a chain, so if even one is gone nothing is moved.
  if (!emoji || !score || !level || !levelText || !heart || !lives || !coin || !gold) return;
  const float F = static_cast<float>(f), U = static_cast<float>(u);
  emoji->x = static_cast<float>(0.005 * v.W);
  score->x = emoji->x + F;
  // Each position follows from the measured width of the number before it, so the texts must be
  // set before this runs. With W 400, F 24, U 16 and a score 40 wide, the score starts at 26 and
  // the level picture at 26 + 40 + 16 = 82.
  level->x = score->x + score->contentWidth() + U;
  levelText->x = level->x + F - static_cast<float>(0.003 * v.W);
  heart->x = levelText->x + levelText->contentWidth() + U;
  lives->x = heart->x + F;
  coin->x = lives->x + lives->contentWidth() + U;
  gold->x = coin->x + F;
  for (auto* pic : {emoji.get(), level.get(), heart.get(), coin.get()}) pic->y = picTop;
  for (auto* number : {score.get(), levelText.get(), lives.get(), gold.get()}) number->y = static_cast<float>(y0);
}

void fullBuild() {
  Vars& v = V();
  float alpha = 1;
  // A row kept transparent under the title or connect screen stays so when it is rebuilt.
  if (auto old = engine::lockAlive(v.G_icons)) alpha = old->alpha <= 0 ? 0.0f : 1.0f;
  engine::removeAndForget(v.G_icons);
  const std::string texts[4] = {counterText("score"), counterText("level"), counterText("lives"),
                                counterText("goldCoins")};
  // The width is shared out by characters: 12 for pictures and gaps plus the digits, but at least
  // 23 so that short numbers do not swell the row. With W 460, 7 digits give 19, raised to 23, so
  // u is 20 and f is 30; 14 digits give 26 and f drops to 26.
  size_t chars = 12;
  for (const auto& t : texts) chars += t.size();
  const double n = static_cast<double>(std::max<size_t>(chars, 23));
  const double u = v.W / n;
  const double f = std::floor(1.5 * u);
  economyVars().iconsUnit = u;
  economyVars().topLineFontSize = f;

  auto row = engine::newGroup(&game().stage.root());
  row->alpha = alpha;
  v.G_icons = row;
  const float F = static_cast<float>(f);
  auto picture = [&](const char* name, float h) {
    return engine::newImage(row.get(), game().resourcePath(std::string("images/") + name), 0, 0, F, h);
  };
  auto number = [&](const std::string& text) {
    auto t = engine::newText(row.get(), text, 0, 0, 0, v.font(2), F);
    t->fill = engine::Paint::solid({1, 1, 1, 1});
    return t;
  };
  economyVars().emoji_D = picture("emoji.png", 0.8f * F);
  economyVars().scoreTextObj_D = number(texts[0]);
  v.level_D = picture("level.png", 0.8f * F);
  economyVars().levelTextObj_D = number(texts[1]);
  economyVars().heart_D = picture("heart.png", F);
  economyVars().livesTextObj_D = number(texts[2]);
  economyVars().goldCoin_D = picture("coin.png", F);
  economyVars().goldTextObj_D = number(texts[3]);
  layOutRow(f, u);
}

}  // namespace

void displayIcons() {
  Vars& v = V();
  // Set before either path, since layOutRow reads it to place the row.
  economyVars().topLineFontY = G().text("phoneHasNotch") == "YES" ? v.notchAddY : 0;
  // The score number stands for the whole row here: if it is not displayed, everything is built
  // afresh.
  if (!displayed(economyVars().scoreTextObj_D)) {
    fullBuild();
  } else {
    const std::pair<Ref*, const char*> numbers[] = {{&economyVars().scoreTextObj_D, "score"},
                                                    {&economyVars().levelTextObj_D, "level"},
                                                    {&economyVars().livesTextObj_D, "lives"},
                                                    {&economyVars().goldTextObj_D, "goldCoins"}};
    for (const auto& [ref, field] : numbers)
      if (auto t = engine::lockAlive(*ref)) t->setText(counterText(field));
    layOutRow(economyVars().topLineFontSize, economyVars().iconsUnit);
  }
  // Worked out from the font size, which is why it is set again after the rebuild below.
  v.bottomOfIcons = economyVars().topLineFontY + economyVars().topLineFontSize + 0.005 * v.H;

  // Numbers that have grown past the row's room: size the row anew, at most once every 100 ms.
  auto gold = engine::lockAlive(economyVars().goldTextObj_D);
  auto coin = engine::lockAlive(economyVars().goldCoin_D);
  const double now = game().loop.now();
  // Looks at where the gold number starts, not where it ends: with W 460 and a coin 30 wide the
  // limit is 384. The time limit matters because a row still too wide after a rebuild would
  // otherwise be rebuilt at every refresh.
  if (gold && coin && gold->x > 0.9 * v.W - coin->width &&
      (!economyVars().lastIconDisplayTime || now - *economyVars().lastIconDisplayTime > 100)) {
    economyVars().lastIconDisplayTime = now;
    zprint('a', "corner icons: rebuilt for wider numbers");
    fullBuild();
    v.bottomOfIcons = economyVars().topLineFontY + economyVars().topLineFontSize + 0.005 * v.H;
  }
}

void displayIconsIfNotOnTitleScreen() {
  if (!displayed(V().G_title)) displayIcons();
}

void registerIconOps() {
  registerOp(op("displayIcons", displayIcons));
  registerOp(op("displayIconsIfNotOnTitleScreen", displayIconsIfNotOnTitleScreen));
}

}  // namespace lumora

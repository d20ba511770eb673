/*
 * Draws the achievements screen and the certificates the player can share or print.
 * achievementsScreen lays out eight cells in two columns below the title, lets the shares cell
 * update itself while the game is unfinished, and last adds the certificate button, whose tap
 * leads to shareAndPrintCerts. That chooser fades in as the achievements fade out and has
 * createCertificate draw a small picture for each earned certificate; a tap on one draws it again,
 * large, to be saved and shared. Progress is read from G(), while V() and progressVars() keep
 * references to nodes, which timers and touch handlers look up again because a node may be gone by
 * then.
 */
#include "play/achievements.h"

#include <algorithm>
#include <cmath>

#include "app/game.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "app/system.h"
#include "app/widgets.h"
#include "engage/sharing.h"
#include "play/followup.h"
#include "play/progress.h"
#include "app/sound.h"
#include "play/progress_vars.h"

namespace lumora {

using engine::Node;
using engine::NodePtr;
using engine::Phase;
using engine::TouchEvent;

namespace {

float f(double v) { return static_cast<float>(v); }

constexpr int kAchievements = 8;
// Cells 1 to 3 show these values; cells 4 to 8 show the completion of categories 1 to 5, hence the
// i - 3 in the code below.
constexpr int kLevel = 1, kEarnings = 2, kShares = 3;

bool gameFinished() { return G().integer("numberOfQuestionsAnswered") >= V().totalNumberOfQuestions; }

// Where achievement i (1 to 8) stands: its centre and the picture's side.
struct Cell {
  double cx = 0, cy = 0, s = 0;
};

// Odd cells go left, even ones right, and the integer division gives the row. With H = 730 the
// side is 100 and rows lie 106.5 + 29.2 = 135.7 apart, so cell 5 (row 2) has its centre at
// titleBottom + 50 + 271.4. The 1.065 leaves room for the completion bar under the picture.
Cell achievementCell(int i, double titleBottom) {
  const Vars& v = V();
  Cell c;
  c.s = v.H / 7.3;
  c.cx = (i % 2 == 1 ? 0.28 : 0.72) * v.W;
  c.cy = titleBottom + c.s / 2 + ((i - 1) / 2) * (1.065 * c.s + 0.04 * v.H);
  return c;
}

// The first three pictures come from the common folder, the category ones from the title's own.
// at() throws when filenamesSuffixes has fewer than i entries.
std::string achievementPicture(int i) {
  const auto& suffix = V().filenamesSuffixes.at(static_cast<size_t>(i - 1));
  return game().resourcePath((i <= 3 ? "images/ach-" : "images_title_specific/ach-") + suffix + ".png");
}

NodePtr centredImage(Node* parent, const std::string& path, double cx, double cy, double side) {
  auto img = engine::newImage(parent, path, f(cx - side / 2), f(cy - side / 2), f(side), f(side));
  return img;
}

std::string achievementValue(int i) {
  switch (i) {
    case kLevel: return G().text("level");
    case kEarnings: return G().text("coinsEarned");
    case kShares: return G().text("friendsInvited");
    default: return completionText(categoryCompletion(i - 3));
  }
}

// The two turning rings and the picture of one achievement, in a group of their own.
struct AchievementParts {
  NodePtr cell, ringFront, picture;
};

// In the achieved look the second ring comes in front of the first; the picture stays in front of both.
void showAchieved(const AchievementParts& p) {
  // For the shares cell this can run twice, from achievementsScreen and from pulseSharesOverlay;
  // the ring is then already at the back.
  if (p.ringFront) p.ringFront->toBack();
}

// Fades between full and low opacity, count times, each way in half ms; then calls done.
void blink(Ref target, float low, double half, int count, std::function<void()> done = nullptr) {
  auto n = engine::lockAlive(target);
  // A target that is gone ends the chain here, and done is then not called.
  if (!n) return;
  if (count <= 0) {
    if (done) done();
    return;
  }
  engine::TweenSpec down;
  down.target = n;
  down.time = half;
  down.ease = engine::Ease::InOutCubic;
  down.to.alpha = low;
  down.onComplete = [target, low, half, count, done] {
    auto node = engine::lockAlive(target);
    if (!node) return;
    engine::TweenSpec up;
    up.target = node;
    up.time = half;
    up.ease = engine::Ease::InOutCubic;
    up.to.alpha = 1.0f;
    // Each round starts the next from its own end with one less to go; the call with count 0 runs
    // done. A count of 10 with half = 250 lasts 5 seconds.
    up.onComplete = [target, low, half, count, done] { blink(target, low, half, count - 1, done); };
    game().loop.tween(up);
  };
  game().loop.tween(down);
}

void pulseSharesOverlay(Ref overlay, AchievementParts parts) {
  auto o = engine::lockAlive(overlay);
  if (!o) return;
  // The target is tested once per round, so a share that meets it shows its effect after the
  // running fade, up to 1.5 seconds later. No new round is started then.
  if (shareTargetMet()) {
    engine::TweenSpec gone;
    gone.target = o;
    gone.time = 500;
    gone.to.alpha = 0.01f;
    game().loop.tween(gone);
    showAchieved(parts);
    return;
  }
  blink(overlay, 0, 750, 1, [overlay, parts] { pulseSharesOverlay(overlay, parts); });
}

// The arrow swings out towards the left edge and back, at most ten times, then fades away.
void swingArrow(Ref arrow, float homeX, float homeY, float reach, int left) {
  auto a = engine::lockAlive(arrow);
  if (!a) return;
  // Tested between swings: a target met during a swing lets that swing finish before the arrow
  // fades.
  if (left <= 0 || shareTargetMet()) {
    engine::TweenSpec fade;
    fade.target = a;
    fade.time = 500;
    fade.to.alpha = 0.0f;
    fade.onComplete = [arrow] {
      // The captured reference is const inside the lambda, so a copy is handed over to be cleared.
      Ref r = arrow;
      engine::removeAndForget(r);
    };
    game().loop.tween(fade);
    return;
  }
  engine::TweenSpec out;
  out.target = a;
  out.time = 500;
  out.ease = engine::Ease::InOutCubic;
  out.to.x = homeX - reach;
  out.to.y = homeY - reach;
  out.onComplete = [arrow, homeX, homeY, reach, left] {
    auto node = engine::lockAlive(arrow);
    if (!node) return;
    engine::TweenSpec back;
    back.target = node;
    back.time = 500;
    back.ease = engine::Ease::InOutCubic;
    back.to.x = homeX;
    back.to.y = homeY;
    // Home is passed along rather than read from the node, so small errors in the arrow's position
    // cannot add up over the swings. One swing takes a second, out and back.
    back.onComplete = [arrow, homeX, homeY, reach, left] { swingArrow(arrow, homeX, homeY, reach, left - 1); };
    game().loop.tween(back);
  };
  game().loop.tween(out);
}

void liveShares(Node& screen, const Cell& c, const AchievementParts& parts, Ref valueRef) {
  Vars& v = V();
  // Reads the saved count again each second, so shares counted while the screen is open appear
  // without rebuilding it.
  game().loop.every(
      1000,
      [valueRef] {
        if (auto t = engine::lockAlive(valueRef)) t->setText(G().text("friendsInvited"));
      },
      0, screen.shared_from_this());

  auto overlay = centredImage(parts.cell.get(), game().resourcePath("images/ach-shares2.png"), c.cx, c.cy, c.s);
  const bool met = shareTargetMet();
  if (!met) {
    const float side = f(0.05 * v.W);
    auto arrow = engine::newImage(&screen, game().resourcePath("images/arrow.png"), f(c.cx - c.s / 2),
                                  f(c.cy - c.s / 2), side, side);
    // With the anchor in the middle, the arrow turns about its own centre, which now lies on the
    // upper left corner of the cell's picture.
    arrow->anchorX = arrow->anchorY = 0.5f;
    arrow->rotation = 315;
    // Kept so that the touch handler below can remove the arrow early. The swing then finds its
    // reference dead and stops by itself.
    progressVars().sharesArrow_D = arrow;
    swingArrow(arrow, arrow->x, arrow->y, f(0.03 * v.W), 10);
  }
  pulseSharesOverlay(overlay, parts);
  Ref self = overlay;
  fw_buttonTouch(
      *overlay,
      [self](TouchEvent& e) {
        if (e.phase != Phase::Ended) return;
        callOp("doDeviceShareButIfFBthenChooseDeviceOrFBshare");
        engine::removeAndForget(progressVars().sharesArrow_D);
        // Turns the button on again so that the player can share more than once.
        if (auto o = engine::lockAlive(self)) o->isEnabled = true;
      },
      "L_shares");
}

// Takes the numbers of a celebration list from its end until it is empty, then saves it.
std::vector<int> takeCelebrations(const std::string& field) {
  std::vector<int> out;
  // A missing field or one that is no array counts as an empty list. Numbers and strings of digits
  // are accepted, other entries are dropped, and the order is reversed: [2, 5] gives 5, 2.
  json list = G().has(field) ? G()[field] : json::array();
  if (!list.is_array()) list = json::array();
  while (!list.empty()) {
    // Copied, because the erase on the next line destroys the element.
    const json k = list.back();
    list.erase(list.end() - 1);
    if (k.is_number()) out.push_back(intOf(k));
    else if (k.is_string()) out.push_back(std::atoi(k.get<std::string>().c_str()));
  }
  // Emptied and saved before the caller shows anything, so a celebration is not repeated after a
  // restart.
  G().set(field, json::array());
  saveGame();
  return out;
}

void show5FireworksLater(double x, double y) {
  go2(GoTo{750, namedOp("show5Fireworks"), json::array({x, y})});
}

void shareAndPrintButton(Node& screen, double titleBottom) {
  Vars& v = V();
  const float W = f(v.W), H = f(v.H);
  // Made without a parent, since the box needs the text's measured size and must be inserted first
  // to lie behind it. The same order is used for the help button and the cell values.
  auto text = engine::newText(nullptr, "Share/Print Certificate", 0.03f * W, 0, 0, v.font(2), f(0.7 * v.mainFontSize));
  text->fill = engine::Paint::solid({1, 1, 0, 1});
  text->y = H - 0.02f * H - text->contentHeight();
  const float boxW = text->contentWidth() + 0.05f * W, boxH = text->contentHeight() + 0.02f * H;
  auto box = engine::newRoundedRect(&screen, text->x - 0.03f * W, text->y - 0.01f * H, boxW, boxH, 0.03f * H);
  box->fill = engine::Paint::solid({0, 0, 0, 0.01f});
  box->strokeColor = {1, 1, 0, 1};
  box->strokeWidth = 2;
  screen.insert(text);
  if (auto c = engine::lockAlive(v.continue_C)) {
    // Moves the button in from the left edge when there is room beside the continue button. The
    // moved box ends at 0.17 W + boxW, so passing the test leaves a gap of more than 0.05 W.
    if (0.2f * W + boxW + 0.02f * W < c->stageBounds().x1) {
      text->x = 0.2f * W;
      box->x = 0.17f * W;
    }
  }
  if (v.notchAddY > 0) {
    text->y -= 0.02f * H;
    box->y -= 0.02f * H;
  }
  progressVars().shareAndPrint_D = box;

  const auto toCelebrate = takeCelebrations("newCertToCelebrateA");
  if (!toCelebrate.empty()) {
    blink(box, 0.5f, 250, 10);
    for (int k : toCelebrate) {
      // This list holds categories 1 to 5, whose cells are 4 to 8: a 2 sets off its fireworks at
      // cell 5, 0.3 of the side above the centre.
      if (k < 1 || k > 5) continue;
      const Cell c = achievementCell(k + 3, titleBottom);
      show5FireworksLater(c.cx, c.cy - c.s / 2 + c.s / 5);
    }
  }
  Ref self = box;
  fw_buttonTouch(
      *box,
      [self](TouchEvent& e) {
        if (e.phase != Phase::Ended) return;
        playSound(V().s_newselection, 0.5);
        go2(GoTo{1, op("shareAndPrintCerts", shareAndPrintCerts)});
        if (auto b = engine::lockAlive(self)) b->isEnabled = true;
      },
      "L_pressedShareAndPrint");
}

void certificates(Node& screen, double titleBottom) {
  // One letter per certificate, Y for an earned one; with six N there is nothing to offer.
  if (G().text("certsEarned", "NNNNNN") == "NNNNNN") return;
  // An unregistered player gets the message instead of the button. newCertToCelebrateA is not read
  // on this path, so its fireworks wait until the button is shown.
  if (G().integer("registration") == 0) {
    showAlert("Certificate Available!",
              "Congratulations! You have unlocked a Certificate! You need to Connect to share or print it!", {"OK"},
              [](const json& e) {
                if (e.value("action", "") == "clicked") go2(GoTo{1, namedOp("connectScreen")});
              });
    return;
  }
  shareAndPrintButton(screen, titleBottom);
}

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

// A text centred on x whose top lies one font size above y.
NodePtr certificateText(Node* parent, const std::string& text, double x, double y, int slot, double size,
                        engine::Color color) {
  return centredText(parent, text, x, y - size, slot, size, color);
}

}  // namespace

// The counter runs one ahead of the questions done: 26 in a category of 50 gives 25 / 50 = 0.5.
// Index 0 of both lists is not used. Missing or unusable data gives 0, and the clamp holds a
// counter of 0 or one past the end within 0 to 1.
double categoryCompletion(int k) {
  const Vars& v = V();
  const json& counters = G().has("questionCounterPerCategory") ? G().at("questionCounterPerCategory") : json();
  if (!counters.is_array() || k < 1 || static_cast<size_t>(k) >= counters.size()) return 0;
  if (static_cast<size_t>(k) >= v.questions.size() || !v.questions[static_cast<size_t>(k)]) return 0;
  const double n = static_cast<double>(v.questions[static_cast<size_t>(k)]->size());
  if (n <= 0 || !counters[static_cast<size_t>(k)].is_number()) return 0;
  return std::clamp((counters[static_cast<size_t>(k)].get<double>() - 1) / n, 0.0, 1.0);
}

// Rounds down to a tenth of a percent: 0.3337 becomes 33.3%, and 0.9996 becomes 99.9% rather than
// 100%. achievementsScreen relies on this when it compares the text with "100%".
std::string completionText(double completion) { return formatNumber(std::floor(completion * 1000) / 10) + "%"; }

// Integer division raises the target by one share every four levels: levels 1 to 3 need 1, levels
// 4 to 7 need 2, level 8 needs 3.
bool shareTargetMet() { return G().integer("friendsInvited") >= G().integer("level") / 4 + 1; }

std::string certificateDateLine(const std::tm& local) {
  const int day = local.tm_mday;
  const char* suffix = "th";
  // 11, 12 and 13 keep "th" although they end in 1, 2 and 3: 21 gives "21st", but 11 gives "11th".
  if (day % 100 < 11 || day % 100 > 13) {
    if (day % 10 == 1) suffix = "st";
    else if (day % 10 == 2) suffix = "nd";
    else if (day % 10 == 3) suffix = "rd";
  }
  char year[8];
  // Gives the last two digits, which follow a fixed "20": tm_year 124 is 2024 and prints as 24.
  std::snprintf(year, sizeof year, "%02d", (local.tm_year + 1900) % 100);
  return "Dated this " + std::to_string(day) + suffix + " day of " + kMonths[local.tm_mon % 12] + ", 20" + year;
}

void achievementsScreen(const std::string& next) {
  Vars& v = V();
  // An empty name keeps the follow-up that an earlier call has set.
  if (!next.empty()) {
    v.go2AfterAchievements = [next] { callOp(next); };
    v.go2AfterAchievementsName = next;
  }
  v.achievementsEarned = 0;

  // Takes away a screen left from an earlier call, so a second call does not stack another one on
  // it.
  engine::removeAndForget(v.G_achievements);
  auto screen = engine::newGroup(&game().stage.root());
  screen->y = f(v.FH);
  v.G_achievements = screen;

  playMusic(v.achievementsMusic1, 0, 0, 0);
  game().loop.after(3500, [] { playMusic(V().achievementsMusic2, 0, 0, 2000); }, screen);

  auto title = centredText(screen.get(), "Achievements!", v.MW, 0.09 * v.H, 5, 1.025 * v.mainFontSize, {1, 1, 0, 1});
  fadeIn(title, 2500.0 / 6, 250);
  const double titleBottom = title->y + title->contentHeight();

  const bool finished = gameFinished();
  for (int i = 1; i <= kAchievements; ++i) {
    const Cell c = achievementCell(i, titleBottom);
    AchievementParts parts;
    parts.cell = engine::newGroup(screen.get());
    auto ringBack = centredImage(parts.cell.get(), game().resourcePath("images/ach-spinning2.png"), c.cx, c.cy, c.s);
    parts.ringFront = centredImage(parts.cell.get(), game().resourcePath("images/ach-spinning.png"), c.cx, c.cy, c.s);
    for (const NodePtr& ring : {ringBack, parts.ringFront}) {
      ring->anchorX = ring->anchorY = 0.5f;
      // The position now names the ring's centre instead of its corner, so it is set again; the
      // ring then turns in place.
      ring->x = f(c.cx);
      ring->y = f(c.cy);
      turnForever(ring, 3600, 300000);
    }
    parts.picture = centredImage(parts.cell.get(), achievementPicture(i), c.cx, c.cy, c.s);

    double labelTop = c.cy + 0.47 * c.s + 0.065 * c.s;
    // The first two cells have no completion bar, so their label moves up, from 0.535 to about
    // 0.493 of the side below the centre.
    if (i <= 2) labelTop -= 0.65 * 0.065 * c.s;
    centredText(parts.cell.get(), v.achievementLabels.at(static_cast<size_t>(i - 1)), c.cx, labelTop, 2,
                v.fontSizeForAchievementLabels, {1, 1, 1, 1}, 0.42 * v.W);  // clear of the other column

    const std::string value = achievementValue(i);
    auto valueText = engine::newText(nullptr, value, f(c.cx + 0.2 * c.s), f(c.cy + 0.15 * c.s), 0, v.font(2),
                                     f(0.7 * v.mainFontSize));
    valueText->fill = engine::Paint::solid({1, 1, 0, 1});
    const float pad = 0.15f * valueText->fontSize();
    auto valueBox = engine::newRoundedRect(parts.cell.get(), valueText->x - pad, valueText->y - pad / 2,
                                           valueText->contentWidth() + 2 * pad, valueText->contentHeight() + pad, pad);
    valueBox->fill = engine::Paint::solid({0, 0, 0, 0.5f});
    parts.cell->insert(valueText);
    if (i == kLevel) progressVars().levelText_D = valueText;
    if (i == kShares) progressVars().sharesValue_D = valueText;

    if (i > 3) {
      // The bar grows from the middle to both sides: with a side of 100 and a completion of 0.5 it
      // is 50 wide and starts 25 left of the centre.
      const double w = c.s * categoryCompletion(i - 3);
      auto bar = engine::newRect(parts.cell.get(), f(c.cx - w / 2), f(c.cy + c.s / 2), f(w), f(0.065 * c.s));
      bar->fill = engine::Paint::solid({0, 0.5f, 0, 1});
      bar->strokeColor = {1, 1, 1, 1};
      bar->strokeWidth = 1;
    }

    // Level and earnings always have the achieved look. Shares have it only while the game is
    // unfinished and the target is met; the categories need a full 100%.
    const bool achieved = i <= 2 || (i == kShares ? !finished && shareTargetMet() : value == "100%");
    if (achieved) showAchieved(parts);
    if (i == kShares && !finished) liveShares(*screen, c, parts, valueText);
  }

  // Comes before certificates(), because shareAndPrintButton looks at the continue button to
  // choose its own place.
  displayAndManageContinueButton("V.G_achievements", *screen);

  groupsIn(1, {{1, "G_achievements", v.G_achievements}});
  groupsOut(6, {{1, "G_progress", v.G_progress},
                {1, "G_levelUp", v.G_levelUp},
                {1, "G_question", v.G_question},
                {1, "G_title", v.G_title},
                {1, "G_connect", v.G_connect},
                {1, "G_tutorial2", v.G_tutorial2}});
  screen->toFront();
  go2(GoTo{1, namedOp("accessDB"), json::array({json{{"command", "updateMainGameVariables"}}})});

  certificates(*screen, titleBottom);
}

void shareAndPrintCerts() {
  Vars& v = V();
  const float W = f(v.W), H = f(v.H);
  engine::removeAndForget(v.G_certs);
  auto certs = engine::newGroup(&game().stage.root());
  certs->alpha = 0;
  // Must be set before the loop below, as createCertificate puts its group into V().G_certs.
  v.G_certs = certs;
  auto title = centredText(certs.get(), "Print or Share\nCertificates!", v.MW, 0.09 * v.H, 5, 1.025 * v.mainFontSize,
                           {1, 1, 0, 1});
  auto choose = centredText(certs.get(), "Choose One", v.MW, title->y + title->contentHeight(), 3, v.mainFontSize);

  const engine::Color helpColour{0.3f, 0.15f, 1, 1};
  auto help = engine::newText(nullptr, "?", 0, choose->y, 0, v.font(3), f(v.mainFontSize));
  help->fill = engine::Paint::solid(helpColour);
  help->x = W - 0.04f * W - help->contentWidth();
  const float pad = 0.25f * help->contentWidth();
  auto helpBox = engine::newRoundedRect(certs.get(), help->x - pad, help->y, help->contentWidth() + 2 * pad,
                                        help->contentHeight(), 0.01f * H);
  helpBox->fill = engine::Paint::solid({0, 0, 0, 0.01f});
  helpBox->strokeColor = helpColour;
  helpBox->strokeWidth = 2;
  certs->insert(help);
  Ref helpRef = helpBox;
  fw_buttonTouch(
      *helpBox,
      [helpRef](TouchEvent& e) {
        if (e.phase != Phase::Ended) return;
        showAlert("Share & Print Help",
                  "Your device has easy Sharing options. For Printing without a connected printer, we recommend you "
                  "Share the Certificate file with another device via Email. Choose one first.",
                  {"Okay"});
        if (auto b = engine::lockAlive(helpRef)) b->isEnabled = true;
      },
      "L_certsHelp");

  const double t0 = choose->y + choose->contentHeight() + 0.02 * v.H;
  // Three rows share the height below the heading. Each gives up one font size of it, which leaves
  // room for the caption under the certificate.
  const double e = (v.H - t0) * 0.333;
  const double width = v.W / 2 - 0.02 * v.W, maxHeight = e - v.mainFontSize;
  const std::string earned = G().text("certsEarned", "NNNNNN");
  // Two columns, three rows: k = 4 is on the right (x = 0.51 W) in the second row (y = t0 + e).
  auto cellOf = [&](int k) {
    return std::pair<double, double>{k % 2 == 1 ? 0.01 * v.W : v.W / 2 + 0.01 * v.W, t0 + ((k - 1) / 2) * e};
  };
  for (int k = 1; k <= 6; ++k) {
    // A string shorter than six letters counts the missing ones as not earned. "YNNNNY" shows
    // certificates 1 and 6.
    if (static_cast<size_t>(k) > earned.size() || earned[static_cast<size_t>(k - 1)] != 'Y') continue;
    const auto [x, y] = cellOf(k);
    // Certificates 1 to 5 use the seals of cells 4 to 8; number 6 gets seal 9, the one for the
    // whole game.
    createCertificate(v.certText.at(static_cast<size_t>(k - 1)), x, y, width, maxHeight, k + 3);
  }

  const float side = 0.075f * W;
  auto close = engine::newImage(certs.get(), game().resourcePath("images/closebutton.png"), W - side, 0, side, side);
  // On a notched or tall screen (higher than 16:9) the button moves down by notchAddY.
  if (G().text("phoneHasNotch") == "YES" || v.H / v.W > 16.0 / 9.0) close->y += f(v.notchAddY);
  fw_buttonTouch(
      *close,
      [](TouchEvent& ev) {
        if (ev.phase != Phase::Ended) return;
        Vars& vars = V();
        if (auto a = engine::lockAlive(vars.G_achievements)) {
          engine::TweenSpec back;
          back.target = a;
          back.time = vars.transitionTime - 1;
          back.to.alpha = 1.0f;
          game().loop.tween(back);
        }
        if (auto c = engine::lockAlive(vars.G_certs)) {
          engine::TweenSpec out;
          out.target = c;
          out.time = vars.transitionTime;
          out.to.alpha = 0.0f;
          // The chooser is removed only after its fade, since removing it at once would cut the
          // fade off.
          out.onComplete = [] { engine::removeAndForget(V().G_certs); };
          game().loop.tween(out);
        }
      },
      "L_closeCerts");

  // The cross-fade is a step of its own, so the certificates are in place, still invisible, before
  // it begins.
  go2(GoTo{1, op("L_showCerts", [] {
             Vars& vars = V();
             for (auto [ref, alpha] : {std::pair{vars.G_certs, 1.0f}, std::pair{vars.G_achievements, 0.0f}}) {
               auto g = engine::lockAlive(ref);
               if (!g) continue;
               engine::TweenSpec t;
               t.target = g;
               t.time = vars.transitionTime;
               t.to.alpha = alpha;
               game().loop.tween(t);
             }
           })});

  // Unlike the list used on the achievements screen, this one also takes 6, and its places are the
  // chooser's. The fireworks start near the middle of the certificate's width.
  for (int k : takeCelebrations("newCertToCelebrateB")) {
    if (k < 1 || k > 6) continue;
    const auto [x, y] = cellOf(k);
    show5FireworksLater(x + 0.25 * v.W, y + 0.1 * maxHeight);
  }
}

// Returns the group already inserted in the scene. With big set to "bigAndShare" it ignores x, y,
// width and maxHeight, draws at 3151 by 2401 and starts the sharing; otherwise it draws a small
// picture that can be tapped.
NodePtr createCertificate(const std::string& title, double x, double y, double width, double maxHeight, int sealIndex,
                          const std::string& big) {
  Vars& v = V();
  const bool isBig = big == "bigAndShare";
  const std::string name =
      G().text("auth_type").empty() ? "Your Name" : G().text("firstName") + " " + G().text("lastName");
  auto group = engine::newGroup(nullptr);

  double X = x, Y = y, cw = width, ch = 0;
  if (isBig) {
    X = 0;
    Y = 0;
    cw = 3151;
    ch = 2401;
    group->alpha = 0.02f;
    engine::newImage(group.get(), game().resourcePath("images_title_specific/certificate_big.jpg"), 0, 0, f(cw), f(ch));
  } else {
    const std::string path = game().resourcePath("images_title_specific/certificate_small.jpg");
    const auto size = engine::imageSize(path);
    // When the picture's size cannot be read, the ratio of the big one is used: 2401 / 3151 is
    // about 0.762.
    const double aspect = size && size->w > 0 ? static_cast<double>(size->h) / size->w : 0.762;
    ch = cw * aspect;
    // Too tall a picture is narrowed in proportion and centred in its column. Width 480 gives
    // height 365.8; with maxHeight 300 the width becomes 393.7 and X moves right by 43.15. A
    // maxHeight of 0 or less sets no limit.
    if (ch > maxHeight && maxHeight > 0) {
      const double lost = cw - maxHeight / aspect;
      ch = maxHeight;
      cw = maxHeight / aspect;
      X += lost / 2;
    }
    engine::newImage(group.get(), path, f(X), f(Y), f(cw), f(ch));
  }

  const engine::Color yellow{1, 1, 0, 1}, white{1, 1, 1, 1};
  const std::time_t now = static_cast<std::time_t>(getDateTimeValue());
  std::tm local{};
  localtime_r(&now, &local);
  // Places and sizes are fractions of cw and ch, so the small and the big certificate have the
  // same layout.
  certificateText(group.get(), name, X + 0.61 * cw, Y + 0.48 * ch, 7, 0.085 * ch, yellow);
  certificateText(group.get(), title, X + 0.61 * cw, Y + 0.605 * ch, 8, 0.03825 * ch, yellow);
  certificateText(group.get(), certificateDateLine(local), X + 0.61 * cw, Y + 0.7 * ch, 8, 0.02 * ch, white);
  certificateText(group.get(), progressVars().certificateSignatures[0], X + 0.407 * cw, Y + 0.84 * ch, 1, 0.04 * ch,
                  white);
  certificateText(group.get(), progressVars().certificateSignatures[1], X + 0.78 * cw, Y + 0.835 * ch, 1, 0.04 * ch,
                  white);
  const std::string device = G().text("deviceManufacturer") + "/" + G().text("deviceModel") + ", " +
                             G().text("platform") + ", " + G().text("androidApiLeveloriOSmodel");
  engine::newText(group.get(), device, f(X + 0.02 * cw), f(Y + 0.98 * ch - 0.01 * ch), 0, v.font(2), f(0.01 * ch));

  const double s = 0.15 * cw, scx = X + 0.165 * cw, scy = Y + 0.85 * ch;
  centredImage(group.get(), game().resourcePath("images/ach-spinning.png"), scx, scy, s);
  // An index outside the list takes the last suffix, so filenamesSuffixes must not be empty.
  const std::string suffix =
      sealIndex >= 1 && static_cast<size_t>(sealIndex) <= v.filenamesSuffixes.size()
          ? v.filenamesSuffixes[static_cast<size_t>(sealIndex - 1)]
          : v.filenamesSuffixes.back();
  centredImage(group.get(), game().resourcePath("images_title_specific/ach-" + suffix + ".png"), scx, scy, s);
  // Seal 9 carries the best score and accuracy, placed as fractions of the seal's side from its
  // upper left corner. Each text is made at y = 0 and then moved, because centring it needs its
  // measured height.
  if (sealIndex == 9) {
    const double sx = scx - s / 2, sy = scy - s / 2;
    const engine::Color gold{0.717f, 0.486f, 0.113f, 1};
    auto score = centredText(group.get(), G().text("bestFinishedScore"), sx + 0.505 * s, 0, 8, 0.06 * s, gold);
    score->y = f(sy + 0.425 * s) - score->contentHeight() / 2;
    auto accuracy = centredText(group.get(), G().text("bestFinishedAccuracy") + "%", sx + 0.65 * s, 0, 8, 0.09 * s, gold);
    accuracy->y = f(sy + 0.675 * s) - accuracy->contentHeight() / 2;
  }

  // If the chooser is gone, the group goes straight onto the stage.
  Node* parent = engine::lockAlive(v.G_certs).get();
  (parent ? parent : &game().stage.root())->insert(group);

  if (isBig) {
    // Made opaque only once it stands beyond the right edge, so the player does not see the big
    // picture.
    group->x = f(1.2 * v.W);
    group->alpha = 1;
    Ref picture = group;
    game().loop.after(500, [picture] {
      // If the chooser was closed within the half second, its picture is gone and nothing is saved
      // or shared.
      if (!engine::lockAlive(picture)) return;
      saveCertificatePicture(picture);
      callOp("doDeviceShare", {"certificate.jpg"});
    });
    return group;
  }

  // At least 1 and growing with the screen: H = 1920 gives floor(4.8) + 1 = 5, and 15 while the
  // frame is marked as touched.
  const float border = std::floor(0.0025f * f(v.H)) + 1;
  auto frame = engine::newRect(group.get(), f(X), f(Y), f(cw), f(ch));
  frame->fill = engine::Paint::solid({0, 0, 0, 0.01f});
  frame->strokeColor = yellow;
  frame->strokeWidth = border;
  // Undoes the k + 3 of the chooser: seal 6 is category 3, at index 2. Seal 9 gives 6, outside the
  // range, and so gets the label of the whole game.
  const int category = sealIndex - 3;
  const std::string caption = category >= 1 && category <= 5 && static_cast<size_t>(category) <= v.categories.size()
                                  ? v.categories[static_cast<size_t>(category - 1)]
                                  : v.mainGameCertLabel;
  centredText(group.get(), caption, X + cw / 2, Y + ch - 0.003 * v.H, 4, 0.675 * v.mainFontSize);
  Ref frameRef = frame;
  fw_buttonTouch(
      *frame,
      [frameRef, border, title, sealIndex](TouchEvent& e) {
        if (e.phase != Phase::Ended) return;
        auto fr = engine::lockAlive(frameRef);
        if (!fr) return;
        fr->strokeColor = {0, 1, 0, 1};
        fr->strokeWidth = 3 * border;
        game().loop.after(
            1000,
            [frameRef, border] {
              if (auto n = engine::lockAlive(frameRef)) {
                n->strokeColor = {1, 1, 0, 1};
                n->strokeWidth = border;
                // Enabled again only with the frame's normal look, a second after the tap, and not
                // at once as with the other buttons here.
                n->isEnabled = true;
              }
            },
            frameRef);
        callOp("showSharing");
        // Drawn in a later step, after showSharing has been called. The -1 sizes are placeholders,
        // as the big form sets its own.
        go2(GoTo{1, op("createCertificate", [title, sealIndex] {
                   createCertificate(title, 0, 0, -1, -1, sealIndex, "bigAndShare");
                 })});
      },
      "L_certificate");
  return group;
}

void registerAchievementsOps() {
  registerOp(opWithArgs("achievementsScreen", [](const Args& a) {
    // A missing argument or one that is no string becomes an empty name, which leaves the stored
    // follow-up unchanged.
    achievementsScreen(!a.empty() && a[0].is_string() ? a[0].get<std::string>() : "");
  }));
  registerOp(op("shareAndPrintCerts", shareAndPrintCerts));
}

}  // namespace lumora

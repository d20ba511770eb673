/*
 * Builds the progress screen: a bar and a summary of the answers given, and below them the ranking
 * table or the offer to connect. progressAndRankingScreen creates everything in a transparent
 * group and then has go2 bring that group in while the other screens go out. The table is drawn at
 * once from whatever lists are at hand; while a ranking is still being fetched, pollRanking waits
 * and draws it again. References to drawn parts and the last ranking shown are kept in
 * progressVars(), so a redraw can clear the old parts and fall back on the old lists. The text and
 * tween helpers at the end serve other screens as well.
 */
#include "play/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/game.h"
#include "app/scheduler.h"
#include "screens/advert.h"
#include "app/widgets.h"
#include "play/achievements.h"
#include "play/economy.h"
#include "play/followup.h"
#include "play/levelup.h"
#include "screens/bible_screen.h"
#include "app/sound.h"
#include "play/progress_vars.h"

namespace lumora {

using engine::Node;
using engine::NodePtr;
using engine::Phase;
using engine::TouchEvent;

namespace {

float f(double v) { return static_cast<float>(v); }

// "87.5%" from a percentage that arrives as a text, "90%" from "90.0"; a text that is no number stays as it is.
std::string percentText(const std::string& value) {
  char* end = nullptr;
  const double n = std::strtod(value.c_str(), &end);
  // The whole text must parse: end has to move and to reach the terminator. So "90.0" goes through
  // trimPCT, while "n/a" just becomes "n/a%" and an empty text "%".
  if (end != value.c_str() && *end == '\0') return trimPCT(n) + "%";
  return value + "%";
}

// Lets a list that is shorter than the rank list show blanks instead of being read past its end.
// The empty text is static so that the returned reference stays valid.
const std::string& at(const std::vector<std::string>& list, size_t i) {
  static const std::string none;
  return i < list.size() ? list[i] : none;
}

// The fields are filled by position and hold lists of texts, so two swapped entries would compile
// and only show up as wrong columns.
RankingLists currentLists() {
  const Vars& v = V();
  return RankingLists{v.DB_rankList,       v.DB_levelList,       v.DB_accuracyList, v.DB_nickNameList,
                      v.DB_locationList,   v.DB_facebook_IDlist, v.DB_scoresList};
}

struct TableMetrics {
  double h = 0;   // row height
  double y0 = 0;  // the header line
};

TableMetrics tableMetrics(const Node& title) {
  const Vars& v = V();
  // Rows grow on squat screens and never shrink below the main font size. With H/W at 1.5 the
  // factor is about 1.16; from about 1.73 upwards it is 1.
  const double k = std::max(1.0, 2.166667 / (v.H / v.W) * 0.8);
  TableMetrics m;
  m.h = v.mainFontSize * k;
  m.y0 = title.y + title.contentHeight() + 0.625 * m.h;
  return m;
}

void drawRankingTable(Node& progress, Node& title);

// Looks at the ranking flag every 250 ms; once the reply is in, draws the table from the fresh lists.
void pollRanking(Ref progressRef, Ref titleRef) {
  game().loop.after(
      250,
      [progressRef, titleRef] {
        auto progress = engine::lockAlive(progressRef);
        auto title = engine::lockAlive(titleRef);
        // Ends the polling once the screen or its title is gone, since nothing sets another timer.
        if (!progress || !title) return;
        Vars& v = V();
        if (v.gettingRanking) {
          pollRanking(progressRef, titleRef);
          return;
        }
        // Takes down the turning picture and the rows of the earlier ranking, which were shown
        // while the fetch ran.
        if (engine::alive(progressVars().thinking_D)) {
          engine::removeAndForget(progressVars().thinking_D);
          for (auto& r : progressVars().rankings_D) engine::removeAndForget(r);
          progressVars().rankings_D.clear();
        }
        // An empty list counts as not there yet, so the wait goes on although the flag is already
        // down.
        if (v.DB_rankList.empty()) {
          pollRanking(progressRef, titleRef);
          return;
        }
        drawRankingTable(*progress, *title);
        // Worked out only while it is still 0: the rows that fit between the header line and 0.82
        // H. With H 1170, y0 400 and h 40 that is 559.4 / 39, so 14.
        if (progressVars().totalNumberOfRankingsWeHaveRoomToDisplay == 0) {
          const TableMetrics m = tableMetrics(*title);
          progressVars().totalNumberOfRankingsWeHaveRoomToDisplay =
              static_cast<int>(std::floor((0.82 * v.H - m.y0) / (m.h - 1)));
        }
      },
      progressRef);
}

// The line under a ranking that does not list the player yet.
const char* const kNotRankedYet = "Your place in the ranking appears within a few minutes.";

// Throws the old table away and builds a new one, so it can be called again with the same title.
// While a fetch runs it adds the turning picture and leaves out photos, own-row bar and notice;
// those come with the redraw from pollRanking.
void drawRankingTable(Node& progress, Node& title) {
  Vars& v = V();
  const float W = f(v.W), H = f(v.H);
  const double cols[4] = {0.02 * v.W, 0.19 * v.W, 0.21 * v.W, 0.555 * v.W};
  const TableMetrics m = tableMetrics(title);
  const double h = m.h, y0 = m.y0;
  const double photoLeft = cols[3] - h - 0.003 * v.W;  // the photos stand left of the nicknames

  engine::removeAndForget(progressVars().rankTable_D);
  for (auto& r : progressVars().rankImages_D) engine::removeAndForget(r);
  progressVars().rankImages_D.clear();
  // Clearing is enough here: these texts are children of the table and went with it.
  progressVars().rankings_D.clear();
  auto table = engine::newGroup(&progress);
  progressVars().rankTable_D = table;

  std::optional<RankingLists> source;
  // Fresh lists are used only with more than one entry. Otherwise the ranking shown last is
  // repeated, and if there was none, only the headings appear.
  if (v.DB_rankList.size() > 1) source = currentLists();
  else if (progressVars().lastDisplayedRanking)
    source = progressVars().lastDisplayedRanking;

  engine::removeAndForget(progressVars().thinking_D);
  if (v.gettingRanking) {
    const float side = 0.04f * H;
    auto thinking = engine::newImage(table.get(), game().resourcePath("images/thinking.png"),
                                     title.x - 0.02f * W - side / 2, title.y + title.contentHeight() / 2, side, side);
    // The anchor in the middle makes the picture turn about its own centre.
    thinking->anchorX = thinking->anchorY = 0.5f;
    turnForever(thinking, 360, 1000);
    progressVars().thinking_D = thinking;
  }

  auto line = engine::newRect(table.get(), 0, f(y0), W, 0.005f * H);
  line->fill = engine::Paint::solid({1, 1, 1, 1});
  // Counts from 1; 0 means that no row belongs to the player.
  progressVars().rankLine = 0;

  const float titleBottom = title.y + title.contentHeight();
  for (size_t c = 0; c < v.rankHeadings.size() && c < 4; ++c) {
    if (v.rankHeadings[c].empty()) continue;
    auto heading = engine::newText(table.get(), v.rankHeadings[c], f(cols[c]), titleBottom, 0, v.font(4), f(0.5 * h));
    heading->fill = engine::Paint::solid({1, 1, 0, 1});
    // Clear of the next heading; "Level & Accuracy" ends where the photos begin, before "Nickname".
    const double end = c == 2 ? photoLeft : c + 1 < 4 ? cols[c + 1] : v.W;
    shrinkToWidth(*heading, end - cols[c] - 0.015 * v.W);
  }

  if (source) {
    const RankingLists& s = *source;
    const std::string myNick = G().text("nickName"), myScore = G().text("score");
    for (size_t i = 0; i < s.size(); ++i) {
      const double row = static_cast<double>(i) * h;
      const std::string& rank = s.rank[i];
      const double rankSize = std::atof(rank.c_str()) > 9999 ? 0.7 * h : 0.85 * h;
      auto rankText = engine::newText(table.get(), rank, f(cols[0]), f(y0 + 0.007 * v.H + row), 0, v.font(4),
                                      f(rankSize));
      // The room is 0.182 W, from the rank's left edge to just before the level.
      shrinkToWidth(*rankText, cols[1] + 0.022 * v.W - cols[0] - 0.01 * v.W);  // long ranks stay in their column
      const float top = f(y0 + 0.01 * v.H + row);
      const std::string& level = at(s.level, i);
      auto levelText = engine::newText(table.get(), level, f(cols[1] + 0.022 * v.W), top, 0, v.font(4), f(0.625 * h));
      const float accX = levelText->x + levelText->contentWidth() + 0.01f * W;
      auto accuracy = engine::newText(table.get(), "(" + percentText(at(s.accuracy, i)) + ")", accX, top + 0.002f * H, 0,
                                      v.font(4), f(0.5 * h));
      // Level and accuracy share the room up to the photo: a long level makes both smaller.
      const double room = photoLeft - 0.01 * v.W - levelText->x;
      const double used = accuracy->x + accuracy->contentWidth() - levelText->x;
      // Both fonts shrink by the same factor, and accuracy->x is set afterwards because it depends
      // on the new width of the level. With a room of 100 and 125 used, k is 0.8.
      if (used > room) {
        const float k = f(room / used);
        levelText->setFont(levelText->fontFile(), levelText->fontSize() * k);
        accuracy->setFont(accuracy->fontFile(), accuracy->fontSize() * k);
        accuracy->x = levelText->x + levelText->contentWidth() + 0.01f * W * k;
      }
      // A long level moves the score a little to the left, but never in under the level's digits.
      const float scoreX = level.size() > 2 ? std::max(accuracy->x - 0.02f * W, levelText->x + levelText->contentWidth())
                                            : accuracy->x;
      auto score = engine::newText(table.get(), "Score:" + at(s.score, i), scoreX, accuracy->y + f(0.5 * h), 0,
                                   v.font(4), f(0.35 * h));
      score->fill = engine::Paint::solid({0.25f, 0.5f, 0.5f, 1});
      shrinkToWidth(*score, photoLeft - 0.005 * v.W - score->x);
      const double nickRoom = v.W - cols[3] - 0.02 * v.W;
      auto nick = engine::newText(table.get(), at(s.nickName, i), f(cols[3]), top, 0, v.font(4), f(0.625 * h));
      ellipsizeToWidth(*nick, nickRoom);
      // "Under" is one font size lower: the rows are only h apart. A player without a known place shows none.
      const std::string& place = at(s.location, i);
      auto location = engine::newText(table.get(), place == "none" ? "" : place, f(cols[3]), nick->y + f(0.625 * h),
                                      0, v.font(4), f(0.375 * h));
      ellipsizeToWidth(*location, nickRoom);
      for (const NodePtr& t : {rankText, levelText, accuracy, score, nick, location})
        progressVars().rankings_D.push_back(t);
      // Nickname and score must both match, because a nickname alone could also be somebody
      // else's. If several rows match, the last one counts.
      if (at(s.nickName, i) == myNick && at(s.score, i) == myScore) progressVars().rankLine = static_cast<int>(i) + 1;
    }
  }
  // This cannot lose an earlier ranking: source is empty only when nothing was stored before.
  progressVars().lastDisplayedRanking = source;

  if (!v.gettingRanking && source) {
    const double side = h - 1;
    for (size_t i = 0; i < source->size(); ++i) {
      // The photos are requested by operation name and go into the group called V.G_progress, not
      // into the table. A side of h - 1 leaves a gap of one unit between rows.
      const double top = y0 + 0.011 * v.H + static_cast<double>(i) * h + 2;
      callOp("showFBphoto", {at(source->facebookId, i), "V.G_progress", cols[3] - h - 0.003 * v.W, top, side});
    }
    if (progressVars().rankLine > 0) {
      const double top = y0 + 0.011 * v.H + (progressVars().rankLine - 1) * h + 2;
      // Lies at the same height as the photo of the player's row; the opacity of 0.15 keeps the
      // texts readable beneath it.
      auto bar = engine::newRect(table.get(), 0, f(top), W, f(side));
      bar->fill = engine::Paint::solid({1, 1, 1, 0.15f});
    }
  }
  // A player who has just connected is ranked by the server's next run: say so rather than leave them looking.
  const bool listed = source && std::find(source->nickName.begin(), source->nickName.end(), G().text("nickName")) !=
                                    source->nickName.end();
  // Looks for the nickname alone, so a player who is listed with an older score gets no bar but no
  // notice either. The notice stands below the last row, or directly below the header line when
  // there are no rows.
  if (!v.gettingRanking && G().integer("registration") == 1 && !listed) {
    const double below = y0 + (source ? static_cast<double>(source->size()) : 0.0) * h + 0.02 * v.H;
    auto soon = engine::newText(table.get(), kNotRankedYet, 0, f(below), W, v.font(4), f(0.4 * h), engine::Align::Center);
    soon->fill = engine::Paint::solid({1, 1, 0, 1});
  }
}

// Needs yAfterShowingTotals to be set already. The table is drawn before the polling starts, so
// the previous ranking can be seen during the fetch.
void rankingSection(Node& progress) {
  Vars& v = V();
  engine::removeAndForget(v.G_message);
  v.displayMessageIsUp = false;
  auto title = centredText(&progress, "Ranking", v.MW, *v.yAfterShowingTotals, 3, v.mainFontSize);
  drawRankingTable(progress, *title);
  if (v.gettingRanking) pollRanking(progress.shared_from_this(), title);
}

void connectOffer(Node& progress) {
  Vars& v = V();
  const float W = f(v.W), H = f(v.H);
  engine::removeAndForget(v.G_message);
  v.displayMessageIsUp = false;
  const std::string text = "       Connect to Get...\n   > " + std::to_string(v.livesForRegistration) +
                           " Extra Lives\n   > " + std::to_string(v.goldForRegistration) +
                           " Gold Coins\n   > Worldwide\n        Ranking\n   > Achievement\n        Certificates\n   > "
                           "and more!";
  // Measured without a parent because the pane takes its size from the text. The text is inserted
  // after the pane so that it lies on top.
  auto label = engine::newText(nullptr, text, 0, f(*v.yAfterShowingTotals + 0.03 * v.H), 0, v.font(8),
                               f(0.9 * v.mainFontSize));
  label->x = (W - label->contentWidth()) / 2;
  auto pane = engine::newRoundedRect(&progress, 0.05f * W, label->y - 0.01f * H, 0.9f * W,
                                     label->contentHeight() + 0.02f * H, 0.02f * H);
  pane->fill = engine::Paint::solid({0, 0.5f, 0, 1});
  pane->strokeColor = {1, 1, 1, 1};
  pane->strokeWidth = std::floor(0.005f * H) + 1;
  progress.insert(label);
  progressVars().connectPane_D = pane;

  // The pane pulses while the screen stands in place.
  Ref paneRef = pane, progressRef = progress.shared_from_this();
  // Shared, so that the count lives on in the inner timer after this function and the outer
  // callback have returned.
  auto step = std::make_shared<int>(0);  // the green falls by 0.025 a step from 0.8, back to 0.8 below 0.4
  game().loop.after(
      1.25 * v.transitionTime,
      [paneRef, progressRef, step] {
        game().loop.every(
            65,
            [paneRef, progressRef, step] {
              auto p = engine::lockAlive(paneRef);
              auto g = engine::lockAlive(progressRef);
              // While the group is away from y 0 the colour and the step both stand still; the
              // pulse later goes on from the same green.
              if (!p || !g || g->y != 0) return;
              auto green = [](int n) { return 0.8 - 0.025 * n; };
              p->fill = engine::Paint::solid({0, f(green(*step)), 0, 1});
              // Tests the step to come. Step 16 gives 0.4 and is still shown, with 1e-9 absorbing
              // rounding; step 17 would give 0.375 and wraps to 0. One round is thus 17 steps of
              // 65 ms, about 1.1 s.
              if (green(++*step) < 0.4 - 1e-9) *step = 0;
            },
            0, paneRef);
      },
      paneRef);

  fw_buttonTouch(
      *pane,
      [](TouchEvent& e) {
        if (e.phase != Phase::Ended) return;
        go2(GoTo{1, namedOp("connectScreen"), json::array({"connect button on Progress screen"})});
      },
      "L_connect");
}

engine::TweenId growBar(const NodePtr& bar, double width) {
  engine::TweenSpec t;
  t.target = bar;
  t.time = 1500;
  t.ease = engine::Ease::OutCubic;
  t.to.width = f(width);
  return game().loop.tween(t);
}

}  // namespace

// Multiplying by 1000, flooring and dividing by 10 keeps one decimal: 123 of 700 gives 175.7, then
// 175, then 17.5. An empty bank gives 0 instead of a division by zero.
double answeredShare(int answered, int total) {
  if (total <= 0) return 0;
  return std::floor(static_cast<double>(answered) / total * 1000) / 10;
}

double wrongShare(int answered, int right, int total) {
  if (total <= 0) return 0;
  // The added 0.01 keeps a share that is exactly on a tenth from dropping to the one below through
  // floating-point rounding: 3 wrong of 1000 gives 3.01, then 3, then 0.3.
  return std::floor((answered - right + 0.01) / total * 1000) / 10;
}

// Measured against the questions answered, not the whole bank: 7 right of 9 gives 77.7.
double accuracyOf(int answered, int right) {
  if (answered <= 0) return 0;
  return std::floor(static_cast<double>(right) / answered * 1000) / 10;
}

void progressAndRankingScreen() {
  Vars& v = V();
  const int a = G().integer("numberOfQuestionsAnswered"), r = G().integer("numberOfQuestionsAnsweredRight");
  const int t = v.totalNumberOfQuestions;
  // Whichever screen comes first, nothing of the start-up stays behind it.
  engine::removeAndForget(v.G_splash);
  removeAd();
  // The test for t > 0 keeps an empty bank, where both counts are 0, from passing as a finished
  // game. The flag is set before leaving, so the next call draws this screen instead of going
  // round in a circle.
  if (t > 0 && a == t && !game().flags.showAchievementScreenFirst) {
    game().flags.showAchievementScreenFirst = true;
    go2(GoTo{1, namedOp("achievementsScreen"), json::array({"progressAndRankingScreen"})});
    return;
  }
  const float W = f(v.W), H = f(v.H);
  engine::removeAndForget(v.G_progress);
  auto progress = engine::newGroup(&game().stage.root());
  progress->alpha = 0;
  // Must be set before the ranking and the continue button are built, as both refer to this group
  // by the name V.G_progress.
  v.G_progress = progress;

  playMusic(v.progressScreenMusic, -1, 3000, 2000, true);

  // The title goes below the icons if there are any. Only without them does the notch need extra
  // room.
  double titleTop = v.bottomOfIcons > 0 ? v.bottomOfIcons + 0.01 * v.H : 0.05 * v.H;
  if (v.bottomOfIcons <= 0 && G().text("phoneHasNotch") == "YES") titleTop += v.notchAddY;
  auto title = centredText(progress.get(), "Progress", v.MW, titleTop, 3, v.mainFontSize);
  v.progressTitle_D = title;

  const float barTop = title->y + title->contentHeight() + 0.01f * H;
  const float barX = 0.02f * W, barW = 0.96f * W, barH = 0.03f * H;
  auto green = engine::newRect(progress.get(), barX, barTop, 0, barH);
  green->fill = engine::Paint::solid({0, 1, 0, 1});
  // Drawn over the green from the same left edge, so the green that stays visible is the share
  // answered right. With 100 answered, 80 of them right, in a bank of 400, green reaches 25% and
  // orange covers the first 5%, leaving 20%.
  auto orange = engine::newRect(progress.get(), barX, barTop, 0, barH);
  orange->fill = engine::Paint::solid(v.color5);
  auto frame = engine::newRect(progress.get(), barX, barTop, barW, barH);
  frame->fill = engine::Paint::nothing();
  frame->strokeColor = {1, 1, 1, 1};
  frame->strokeWidth = 0.005f * H;
  progressVars().meterTransition1 = growBar(green, answeredShare(a, t) / 100 * barW);
  progressVars().meterTransition2 = growBar(orange, wrongShare(a, r, t) / 100 * barW);

  const double c = accuracyOf(a, r);
  // Skipped with nothing answered, so that the 0 from accuracyOf is not stored as a real accuracy.
  if (a > 0) G().set("accuracy", c);

  auto summary = engine::newGroup(progress.get());
  v.G_summary = summary;
  summary->alpha = 0.01f;
  const engine::Color yellow{1, 1, 0, 1};
  auto line1 = centredText(summary.get(),
                           std::to_string(r) + " of " + std::to_string(a) + " correct (" + trimPCT(c) + "%)", v.MW,
                           barTop + barH + 0.01 * v.H, 4, 0.9 * v.mainFontSize, yellow, 0.96 * v.W);
  auto line2 = centredText(summary.get(), "of " + std::to_string(t) + " questions", v.MW,
                           line1->y + line1->contentHeight(), 4, 0.85 * v.mainFontSize, yellow);
  engine::TweenSpec show;
  show.target = summary;
  show.time = 1500;
  show.to.alpha = 1.0f;
  progressVars().meterTransition3 = game().loop.tween(show);
  // rankingSection and connectOffer read this value without checking it, so it has to be set
  // before either is called.
  v.yAfterShowingTotals = line2->y + line2->contentHeight() + 0.01 * v.H;

  // A registered player gets the ranking only if the continue group is already displayed at this
  // point, before the call below that manages the button. Without registration the offer appears
  // only while questions remain.
  if (G().integer("registration") != 0) {
    if (displayed(v.G_continue)) rankingSection(*progress);
  } else if (a < t) {
    connectOffer(*progress);
  }

  displayAndManageContinueButton("V.G_progress", *progress);

  go2(GoTo{0.5 * v.transitionTime, op("L_showProgress", [] {
             Vars& vars = V();
             // The change of screens comes half a transition time later, and by then the player
             // may have moved on; in that case no group is touched.
             if (!displayed(vars.G_progress)) return;
             groupsIn(1, {{0, "G_progress", vars.G_progress}});
             groupsOut(8, {{1, "G_question", vars.G_question},
                           {0, "G_readBible", vars.G_readBible},
                           {0, "G_title", vars.G_title},
                           {1, "G_rewardFireworks", vars.G_rewardFireworks},
                           {1, "G_levelUp", vars.G_levelUp},
                           {1, "G_supportUs", vars.G_supportUs},
                           {1, "G_connect", vars.G_connect},
                           {1, "G_achievements", vars.G_achievements}});
             engine::removeAndForget(vars.continue2_B);
           })});
  callOp("showLightRays");
}

NodePtr centredText(Node* parent, const std::string& text, double cx, double y, int fontSlot, double size,
                    engine::Color color, double maxWidth) {
  auto t = engine::newText(parent, text, 0, f(y), 0, V().font(fontSlot), f(size), engine::Align::Center);
  // Shrinking comes before placing, since x is worked out from the final width.
  if (maxWidth > 0) shrinkToWidth(*t, maxWidth);
  t->x = f(cx) - t->contentWidth() / 2;
  t->fill = engine::Paint::solid(color);
  return t;
}

void shrinkToWidth(Node& text, double maxWidth) {
  // Measures again after each step, because the width need not follow the font size exactly. A
  // step at most halves the size: from 300 to a limit of 100 it goes to about 150 first, then to
  // about 100. The loop gives up after 40 steps or at a font size of 1, so a tiny or negative
  // limit still ends.
  for (int step = 0; step < 40 && text.layout().width > maxWidth && text.fontSize() > 1; ++step)
    text.setFont(text.fontFile(), text.fontSize() * std::max(0.5f, f(maxWidth / text.layout().width)));
}

// A text that fits is left untouched. Otherwise characters go one at a time, and the result is
// measured with its dots each time. If nothing fits, "..." remains, even if that is too wide.
void ellipsizeToWidth(Node& text, double maxWidth) {
  if (text.layout().width <= maxWidth) return;
  std::string s = text.text();
  while (!s.empty()) {
    // Drop one whole UTF-8 character and any blank before the dots.
    size_t cut = s.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    // cut has moved back over the continuation bytes to the character's first byte, so a two-byte
    // letter such as "ë" goes as a whole and no broken UTF-8 is left.
    s.erase(cut);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    text.setText(s + "...");
    if (text.layout().width <= maxWidth) return;
  }
}

engine::TweenId fadeIn(const NodePtr& node, double time, double delay) {
  // Set at once and not by the tween, so the object is invisible during the delay too.
  node->alpha = 0;
  engine::TweenSpec t;
  t.target = node;
  t.time = time;
  t.delay = delay;
  t.to.alpha = 1.0f;
  return game().loop.tween(t);
}

engine::TweenId turnForever(const NodePtr& node, double degrees, double time) {
  engine::TweenSpec t;
  t.target = node;
  t.time = time;
  // Counted from the present angle; with 360 degrees a round ends where it began, so the repeat
  // shows no jump.
  t.to.rotation = node->rotation + f(degrees);
  t.iterations = 0;
  return game().loop.tween(t);
}

// Also registers the level-up, achievements and Bible screens, so one call covers them all.
void registerProgressOps() {
  registerLevelUpOps();
  registerAchievementsOps();
  registerBibleScreenOps();
  registerOp(op("progressAndRankingScreen", progressAndRankingScreen));
}

}  // namespace lumora

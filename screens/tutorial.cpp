/*
 * Builds the two tutorial panes, each in a group of its own under the stage's root. The first is
 * tried at shrinking font sizes until its blocks fit, and a delayed call then gives it its
 * continue button. The second shows its headings at once, but its text and picture wait for the
 * button, since they are placed upwards from the button's top edge. V() holds both groups, so
 * showing a pane again first removes its old group.
 */
#include "screens/tutorial.h"

#include <algorithm>

#include "app/game.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "engine/renderer.h"
#include "play/followup.h"
#include "screens/title.h"

namespace lumora {

using engine::Color;
using engine::Node;
using engine::NodePtr;

namespace {

float f(double d) { return static_cast<float>(d); }

// The top of the panes: below the unsafe area on a phone with a notch.
float paneTop() {
  const Vars& v = V();
  // With H = 1000 and notchAddY = 40 the top is 50 on a phone with a notch and 10 on others.
  return f(0.01 * v.H + (G().text("phoneHasNotch") == "YES" ? v.notchAddY : 0));
}

// width / height of a picture, 1 when it cannot be read.
float aspect(const std::string& path) {
  const auto size = engine::imageSize(path);
  // The casts keep the fraction: 300 by 200 gives 1.5, not 1. A height of 0 also ends in 1, which
  // avoids dividing by it.
  return size && size->h > 0 ? static_cast<float>(size->w) / static_cast<float>(size->h) : 1.0f;
}

struct Block {
  const char* picture;
  const char* label;
  const char* text;
  Color color;
};
const Block kBlocks[] = {
    {"emoji.png", "SCORE",
     "The goal of the game is to answer questions right. If you get a wrong answer, Read Answer in the Bible, then "
     "learn the answer and press Try Again.",
     kHubYellow},
    {"heart.png", "LIVES", "Lose a life when you answer wrong, so be sure to read and learn as you go!", kHubWhite},
    {"coin.png", "GOLD", "Earn Gold when right!", kHubWhite},
    {"level.png", "LEVEL", "Level up ONLY when right!", kHubWhite},
};

// One try for fitBySize: the vertical sizes follow s, so a smaller s makes a shorter column. A try
// may be thrown away, so all its nodes go into box.
bool layOutHowToPlay(Node& box, double size) {
  const Vars& v = V();
  const float W = f(v.W), H = f(v.H), s = f(size), icon = 1.3f * s;
  auto heading =
      engine::newText(&box, "How to Play", 0, paneTop(), W, v.font(3), 1.2f * s, engine::Align::Center);
  heading->fill = engine::Paint::solid(kHubWhite);
  float y = heading->y + heading->contentHeight() + 0.3f * s;
  float bottom = y;
  for (const Block& b : kBlocks) {
    const std::string path = game().resourcePath(std::string("images/") + b.picture);
    const float iw = icon * aspect(path);
    engine::newImage(&box, path, 0.35f * W, y, iw, icon);
    auto label = engine::newText(&box, b.label, 0.35f * W + iw + 0.02f * W, 0, 0, v.font(3), s);
    // The label's height is known only once it exists, so it is made at y 0 and then centred on
    // the icon: an icon of 26 and a label of 20 put it 3 below y.
    label->y = y + (icon - label->contentHeight()) / 2;
    label->fill = engine::Paint::solid(kHubWhite);
    auto text = engine::newText(&box, b.text, 0.05f * W, y + icon + 0.45f * s, 0.9f * W, v.font(4), s,
                                engine::Align::Center);
    text->fill = engine::Paint::solid(b.color);
    // bottom leaves out the gap that y adds, so the space after the last block does not count
    // against the limit.
    bottom = text->y + text->contentHeight();
    y = bottom + 0.6f * s;
  }
  return bottom < 0.88f * H;
}

void fadeOut(const engine::Ref& group) {
  if (auto g = engine::lockAlive(group)) {
    engine::TweenSpec t;
    t.target = g;
    t.time = V().transitionTime;
    t.to.alpha = 0.0f;
    game().loop.tween(t);
  }
}

// The text and the sample certificate of the second pane, placed once its continue button stands.
void layOutRewards(Node& pane, float certificatesBottom, double s) {
  const Vars& v = V();
  const float W = f(v.W), H = f(v.H);
  auto button = engine::lockAlive(v.continue_C);
  // Without a live button its top edge is estimated: W = 400 and H = 800 give 736.
  const float buttonTop = button ? button->boundsInParent().y1 : f(v.H - 0.16 * v.W);
  auto text = engine::newText(&pane,
                              "After you Connect, each time you complete a category or the entire game, you can Share or "
                              "Print high-quality Completion Certificates, so you are rewarded as you progress!\n\nEnjoy!",
                              0.025f * W, 0, 0.95f * W, v.font(4), f(0.65 * s), engine::Align::Center);
  text->fill = engine::Paint::solid(kHubYellow);
  text->y = buttonTop - 0.05f * H - text->contentHeight();

  const std::string path = game().resourcePath("images_title_specific/certificate_yourname.jpg");
  const float space = text->y - certificatesBottom;
  float w = 0.9f * W, h = w / aspect(path);
  // A picture too tall for the gap is sized by its height: with W = 400, H = 800 and aspect 1.5 it
  // starts at 360 by 240, and a gap of 200 cuts it to 276 by 184. The floor of 1 keeps the size
  // positive when no gap is left.
  if (h > space - 0.02f * H) {
    h = std::max(1.0f, space - 0.02f * H);
    w = h * aspect(path);
  }
  engine::newImage(&pane, path, (W - w) / 2, certificatesBottom + (space - h) / 2, w, h);
}

}  // namespace

void tutorialPane(const std::string& mode) {
  zprint('a', "tutorialPane " + mode);
  Vars& v = V();
  v.cameToTutorialPaneFrom = mode;
  engine::removeAndForget(v.G_tutorial);
  auto group = engine::newGroup(&game().stage.root());
  v.G_tutorial = group;
  v.tutorialFontSize = fitBySize(*group, 1.25 * v.mainFontSize, 0.99, layOutHowToPlay);

  fadeOut(v.G_title);
  fadeOut(v.G_connect);
  if (auto circles = engine::lockAlive(v.G_movingCircles)) circles->alpha = 0.7f;
  engine::Ref groupRef = group;
  game().loop.after(
      1,
      [groupRef] {
        // The pane may have been removed before this call runs, hence the second look at the
        // group.
        if (auto g = engine::lockAlive(groupRef)) displayAndManageContinueButton("V.G_tutorial", *g);
      },
      groupRef);
  if (auto icons = engine::lockAlive(v.G_icons)) icons->toFront();
  v.transitionInStatus = false;
  G().set("shownTutorial", G().integer("shownTutorial") + 1);
  saveGame();
}

void tutorialPane2() {
  zprint('a', "tutorialPane2");
  Vars& v = V();
  const float W = f(v.W);
  const double s = 1.25 * v.mainFontSize;
  engine::removeAndForget(v.G_tutorial2);
  auto group = engine::newGroup(&game().stage.root());
  // The children are placed relative to the group, so their positions hold although the group
  // starts FH further down.
  group->y = f(v.FH);
  v.G_tutorial2 = group;
  auto rewards = engine::newText(group.get(), "Rewards!", 0, paneTop(), W, v.font(3), f(s), engine::Align::Center);
  rewards->fill = engine::Paint::solid(kHubYellow);
  auto certificates = engine::newText(group.get(), "Completion Certificates", 0,
                                      rewards->y + rewards->contentHeight(), W, v.font(3), f(0.55 * s),
                                      engine::Align::Center);
  certificates->fill = engine::Paint::solid(kHubWhite);
  const float certificatesBottom = certificates->y + certificates->contentHeight();

  engine::Ref groupRef = group;
  game().loop.after(
      1,
      [groupRef, certificatesBottom, s] {
        auto g = engine::lockAlive(groupRef);
        if (!g) return;
        // The button has to come first, because layOutRewards measures from it.
        displayAndManageContinueButton("V.G_tutorial2", *g);
        layOutRewards(*g, certificatesBottom, s);
      },
      groupRef);
  groupsIn(1, {{1, "G_tutorial2", group}});
  groupsOut(1, {{1, "G_tutorial", v.G_tutorial}});
}

}  // namespace lumora

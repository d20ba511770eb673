/*
 * Takes a player from the connect screen to a registered state, through a platform sign-in or a
 * five-step e-mail form that reuses one native text field. A form step stores its value in G
 * before the next one shows; after the last, the details are sent, and the device either counts as
 * registered at once or waits for the reply. That wait is shared by a timer and registrationReply
 * through awaitingRegistrationReply: whichever comes first clears it and shows the outcome.
 * registrationReply also drives the polling for the validation code, with its count kept in
 * registrationVars.
 */
#include "online/registration.h"

#include <algorithm>
#include <cmath>

#include "app/game.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "screens/advert.h"
#include "app/widgets.h"
#include "online/database.h"
#include "online/replies.h"
#include "online/wire.h"
#include "app/sound.h"
#include "screens/title.h"
#include "online/registration_vars.h"
#include "play/economy_vars.h"
#include "play/question_vars.h"

namespace lumora {

using engine::Node;
using engine::NodePtr;
using engine::Phase;
using engine::TouchEvent;

namespace {

float f(double d) { return static_cast<float>(d); }

// The params record is built at the time of this call, not when the delay ends. Callers that queue
// several commands set their order through the delays.
void send(const std::string& command, double delay = 1) {
  go2(GoTo{delay, namedOp("accessDB"), json::array({dbParams(command)})});
}

void click() { playSound(V().s_newselection, 0.5); }

// How long the e-mail form waits for the server to take the details.
constexpr double kRegistrationWaitMs = 5000;
// The validation code is asked for after 1 s, then 2 s, 4 s ... and at most every minute.
constexpr double kFirstValidationPollMs = 1000, kLongestValidationPollMs = 60000;

Op emailRegistrationScreenOp() { return op("emailRegistrationScreen", emailRegistrationScreen); }

// The title screen when this run has not shown it yet, else the wheel.
Op titleOrSpin() { return namedOp(V().reachedTitleScreen == 0 ? "titleScreen" : "spinScreen"); }

// ---- Texts of the form --------------------------------------------------------------------------------------

std::string trimSpaces(const std::string& s) {
  // Strips the space character alone; tabs stay. For "  Ann " the first kept index is 2 and the
  // last 4, so 4 - 2 + 1 = 3 bytes are taken. A text of nothing but spaces gives an empty one.
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Letters A to Z become a to z; every other byte, those of other alphabets included, stays as it is.
std::string lowerCase(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool contains(const std::string& s, char c) { return s.find(c) != std::string::npos; }

}  // namespace

// Counts the bytes that start a UTF-8 character and skips continuation bytes (10xxxxxx): "José" is
// five bytes but four characters.
size_t characterCount(const std::string& text) {
  size_t n = 0;
  for (const unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// The loop stops at the first byte of the character past the limit, so the cut never splits one;
// continuation bytes do not count and cannot stop it. A character can take up to four bytes, so
// the byte limit is applied separately afterwards.
std::string shortenedName(const std::string& text) {
  size_t characters = 0, end = 0;
  for (; end < text.size(); ++end)
    if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && ++characters > kMaxFieldCharacters) break;
  return wire::cutUtf8(text.substr(0, end), 255);
}

namespace {

// The field of G that holds the saved value of each of the first four steps.
const char* savedFieldOfStep(int step) {
  static const char* const fields[] = {"firstName", "lastName", "nickName", "email"};
  return step >= 1 && step <= 4 ? fields[step - 1] : nullptr;
}

// ---- The two alerts that end a registration by e-mail -----------------------------------------------------

void showEmailConnectSuccessful() {
  // The next screen is chosen when the alert's handler runs, not when the alert is put up.
  showAlert("Email Connect Successful!", "Let's go Spin and get your New Lives & Gold!", {"Okay"},
            [](const json&) { clearAllGroups(titleOrSpin()); });
}

// The player is registered by e-mail on this device: the reward waits for the next spin.
void registerByEmail() {
  G().set("registration", 1);
  G().set("auth_type", "email");
  saveGame();
  economyVars().getRewardForRegistration = true;
}

// ---- Connect screen -----------------------------------------------------------------------------------------

void connectMusic() {
  // Before the first answered question the music stays as it is. Without lives, the money music
  // plays for a player who has bought nothing, and a buyer's music is left alone; with lives, the
  // start music plays. The comparisons with currentMusic keep a track that is already playing from
  // starting over.
  const Vars& v = V();
  if (G().integer("numberOfQuestionsAnswered") < 1) return;
  if (G().integer("lives") < 1) {
    if (G().integer("buyer") == 0 && v.currentMusic != v.moneyMusic) playMusic(v.moneyMusic, -1);
  } else if (v.currentMusic != v.startGameMusic) {
    playMusic(v.startGameMusic, -1);
  }
}

struct PaneColours {
  engine::Color fill, stroke, pressedFill, pressedStroke;
};

PaneColours blueColours() {
  const Vars& v = V();
  return {v.color_darkBlue, kHubWhite, v.color3a, v.strokeColor1a};
}

PaneColours appleColours() { return {{1, 1, 1, 1}, {0, 0, 0, 1}, {0.8f, 0.8f, 0.82f, 1}, {0, 0, 0, 1}}; }

void paint(const engine::Ref& pane, engine::Color fill, engine::Color stroke) {
  if (auto p = engine::lockAlive(pane)) {
    p->fill = engine::Paint::solid(fill);
    p->strokeColor = stroke;
  }
}

// A pane that is dark while pressed and runs act when released inside, after the selection sound unless silent.
void pressablePane(Node& pane, PaneColours colours, std::function<void()> act, const std::string& label,
                   bool silent = false) {
  // The handler reaches its pane through this Ref and lockAlive, so a touch that ends after the
  // pane is gone paints nothing.
  engine::Ref self = pane.shared_from_this();
  fw_buttonTouch(
      pane,
      [self, colours, act, silent](TouchEvent& e) {
        if (e.phase == Phase::Began) {
          paint(self, colours.pressedFill, colours.pressedStroke);
          return;
        }
        // Phases other than Began restore the resting colours, so a press that is called off does
        // not leave the pane dark; Ended alone goes on to act.
        paint(self, colours.fill, colours.stroke);
        if (e.phase != Phase::Ended) return;
        if (!silent) click();
        act();
      },
      label);
}

struct ConnectButton {
  NodePtr pane, text;
};

// A connection button: a rounded pane 0.75 W wide with its label centred in it, and a picture before the label
// when one is named.
ConnectButton connectButton(Node& box, const std::string& label, float y, double size, PaneColours colours,
                            engine::Color textColour, const std::string& picture = "") {
  const Vars& v = V();
  const float W = f(v.W), width = 0.75f * W, x = 0.125f * W, pad = 0.35f * f(size);
  // Made without a parent so that it can be measured before the pane exists. It is inserted last,
  // which puts it in front of the pane and the picture.
  auto text = engine::newText(nullptr, label, 0, 0, 0, v.font(2), f(size));
  text->fill = engine::Paint::solid(textColour);
  const float th = text->contentHeight();
  const float imageSide = picture.empty() ? 0 : 0.8f * th, imageGap = picture.empty() ? 0 : 0.25f * th;
  // A label that would crowd the pane is set smaller.
  const float room = 0.9f * width - imageSide - imageGap;
  // A label 250 wide with room for 200 goes from size 20 to 20 * 200 / 250 = 16. The pane's height
  // still comes from the first measurement, so a shrunken label does not make its button lower
  // than the others.
  if (text->contentWidth() > room) text->setFont(v.font(2), f(size) * room / text->contentWidth());
  const float h = th + 2 * pad;
  auto pane = engine::newRoundedRect(&box, x, y, width, h, 0.3f * h);
  pane->fill = engine::Paint::solid(colours.fill);
  pane->strokeColor = colours.stroke;
  pane->strokeWidth = std::floor(f(0.004 * v.H)) + 1;
  // Picture, gap and label are centred as one block. With W = 400 the pane starts at 50 and is 300
  // wide; a picture of 16, a gap of 5 and a label of 179 make 200, so the block starts at 50 + 100
  // / 2 = 100.
  const float left = x + (width - (imageSide + imageGap + text->contentWidth())) / 2;
  if (!picture.empty())
    engine::newImage(&box, game().resourcePath("images/" + picture), left, y + (h - imageSide) / 2, imageSide,
                     imageSide);
  text->x = left + imageSide + imageGap;
  text->y = y + (h - text->contentHeight()) / 2;
  box.insert(text);
  return {pane, text};
}

// The pane takes presses again as soon as the call returns. The Facebook button leaves that to
// L_fbLoginFailedOnConnect, since its login reports back through an operation.
void L_appleButton() {
  callOp("appleSignIn");
  if (auto b = engine::lockAlive(registrationVars().connectApple_B)) b->isEnabled = true;
}

// The two handlers are passed by name, so these texts must match the names in
// registerRegistrationOps.
void L_facebookButton() { callOp("loginToFacebook", {"L_fbLoginSucceededOnConnect", "L_fbLoginFailedOnConnect"}); }

void L_emailButton() { go2(GoTo{1, emailRegistrationScreenOp()}); }

// Everything below the game's heading, its body texts at size; true when it fits on the screen.
bool layOutConnect(Node& box, double size, float top) {
  Vars& v = V();
  const float W = f(v.W), H = f(v.H);
  auto heading = engine::newText(&box, "Connect!", 0, top, W, v.font(3), f(1.2 * size), engine::Align::Center);
  heading->fill = engine::Paint::solid(kHubYellow);
  const std::string benefits = "> Get " + std::to_string(v.goldForRegistration) + " Gold Coins\n> " +
                               std::to_string(v.livesForRegistration) +
                               " Extra Lives\n> Worldwide\n     Ranking\n> Achievement\n     Certificates\n> And More!";
  const float listTop = heading->y + heading->contentHeight() + 0.01f * H;
  auto list = engine::newText(&box, benefits, 0, listTop, 0, v.font(8), f(0.9 * size));
  list->fill = engine::Paint::solid(kHubWhite);
  list->x = (W - list->contentWidth()) / 2;
  float y = listTop + list->contentHeight() + 0.03f * H;
  const double labelSize = 0.7 * size;
  const float gap = 0.02f * H;
  // Off iOS the branch below is skipped, so without this the Refs would still point at the buttons
  // of an earlier layout.
  registrationVars().connectApple_B.reset();
  registrationVars().connectApple_T.reset();
  if (G().text("platform") == "ios") {
    ConnectButton apple =
        connectButton(box, "Sign in with Apple", y, labelSize, appleColours(), {0, 0, 0, 1}, "applelogo.png");
    pressablePane(*apple.pane, appleColours(), L_appleButton, "Sign in with Apple");
    registrationVars().connectApple_B = apple.pane;
    registrationVars().connectApple_T = apple.text;
    y = apple.pane->y + apple.pane->height + gap;
  }
  ConnectButton fb = connectButton(box, "Connect via Facebook", y, labelSize, blueColours(), kHubWhite);
  pressablePane(*fb.pane, blueColours(), L_facebookButton, "Connect via Facebook");
  registrationVars().connectFacebook_B = fb.pane;
  registrationVars().connectFacebook_T = fb.text;
  y = fb.pane->y + fb.pane->height + gap;
  ConnectButton email = connectButton(box, "Connect via Email", y, labelSize, blueColours(), kHubWhite);
  pressablePane(*email.pane, blueColours(), L_emailButton, "Connect via Email");
  registrationVars().connectEmail_B = email.pane;
  registrationVars().connectEmail_T = email.text;
  const float bottom = email.pane->y + email.pane->height;
  // A block that ends too low is turned down before it is moved. Otherwise 40 percent of the rest
  // goes above it: with H = 1000 and bottom = 867, 103 is left over, so box.y becomes 41 and about
  // 62 stays below.
  if (bottom > 0.97f * H) return false;
  // What is left over goes above and below the block, a little more below.
  box.y = std::floor(0.4f * (0.97f * H - bottom));
  return true;
}

// ---- E-mail form --------------------------------------------------------------------------------------------

void L_submitStep();

// The native field follows its form: hidden while the form moves away, gone with it.
void removeEmailField() {
  // Focus is dropped while the field still exists, and only then is it released. Setting the watch
  // and listener handles to 0 also tells a callback of the old form that it is out of date, and
  // step 0 makes L_submitStep return at once. It may be called with no form open.
  if (registrationVars().emailRegField) {
    if (registrationVars().emailRegField->focused()) game().platform->textFields->dropFocus();
    registrationVars().emailRegField.reset();
  }
  if (registrationVars().emailRegFieldWatch) game().loop.cancelTimer(registrationVars().emailRegFieldWatch);
  registrationVars().emailRegFieldWatch = 0;
  if (registrationVars().emailRegEnterListener)
    game().stage.removeKeyListener(registrationVars().emailRegEnterListener);
  registrationVars().emailRegEnterListener = 0;
  registrationVars().emailRegStep = 0;
}

void keepFieldWithForm() {
  // The callback needs its own timer id, which is known only once every() has returned; the shared
  // holder passes it in afterwards. A timer whose id no longer matches emailRegFieldWatch belongs
  // to an earlier form or run and cancels itself.
  auto id = std::make_shared<engine::TimerId>(0);
  *id = game().loop.every(50, [id] {
    if (!game().v || registrationVars().emailRegFieldWatch != *id) {
      game().loop.cancelTimer(*id);
      return;
    }
    Vars& v = V();
    auto form = engine::lockAlive(v.G_emailReg);
    // Covers a form removed by other code: the native field, the key listener and this timer all
    // go at the next tick.
    if (!form || !registrationVars().emailRegField) {
      removeEmailField();
      return;
    }
    // A form that slides away leaves its field hidden; one that fades keeps it until it is gone.
    const bool shown = form->worldVisible() && std::abs(form->y) < 1;
    // A form starts at y = FH, so its field stays hidden until the form is less than one unit from
    // its resting place at 0. The focus goes with it, so that typing does not land in a field
    // nobody sees.
    registrationVars().emailRegField->setVisible(shown);
    if (!shown && registrationVars().emailRegField->focused()) game().platform->textFields->dropFocus();
  });
  registrationVars().emailRegFieldWatch = *id;
}

void listenForEnter() {
  auto handle = std::make_shared<int>(0);
  *handle = game().stage.addKeyListener([handle](const engine::KeyEvent& e) {
    // The same check as in the field's timer: a listener left from an earlier form or run removes
    // itself instead of submitting the new form.
    if (!game().v || registrationVars().emailRegEnterListener != *handle) {
      game().stage.removeKeyListener(*handle);
      return false;
    }
    // Acts on the release of Enter, so holding the key down cannot run through several steps.
    if (e.name != "Enter" || e.down || !displayed(V().G_emailReg)) return false;
    if (!game().platform->alerts->onDisplay().empty()) return false;  // the alert has the keyboard
    L_submitStep();
    return true;
  });
  registrationVars().emailRegEnterListener = *handle;
}

// Steps count from 1 and the list from 0, so step 1 shows inquiryEmailList.at(0). The label and
// the field must have been built before this runs.
void showStep(int step) {
  Vars& v = V();
  registrationVars().emailRegStep = step;
  if (auto label = engine::lockAlive(registrationVars().emailRegLabel_D))
    label->setText(v.inquiryEmailList.at(step - 1));
  // A saved "none" means unset and is not offered. Step 5 has no saved field, so the confirmation
  // starts blank and the address has to be typed again.
  std::string start;
  if (const char* field = savedFieldOfStep(step))
    if (G().text(field) != "none") start = G().text(field);
  if (registrationVars().emailRegField) {
    registrationVars().emailRegField->setText(start);
    registrationVars().emailRegField->focus(true);
  }
  zprint('a', "e-mail form step " + std::to_string(step) + ": " + v.inquiryEmailList.at(step - 1));
}

void L_submitStep() {
  Vars& v = V();
  const int step = registrationVars().emailRegStep;
  // Enter and the Next button both end up here. Step 0 means no form or a finished one, so a
  // second press after the last step sends nothing twice.
  if (step < 1 || step > 5 || !registrationVars().emailRegField || !displayed(v.G_emailReg)) return;
  // A returned message means the field was refused and the alert is already up; the form stays on
  // this step.
  if (checkAndSaveField(v.inquiryEmailList.at(step - 1), *registrationVars().emailRegField)) return;
  click();
  saveGame();
  if (step < 5) {
    showStep(step + 1);
    return;
  }
  // Both texts were put in lower case when they were saved, so a difference in capitals alone is
  // no mismatch. On a real one the form returns to step 4, and both entries are made again.
  if (G().text("email") != G().text("emailConfirmation")) {
    showStep(4);
    showAlert("Email Confirmation",
              "Your Email Confirmation did not Match. You'll need to enter your Email twice with exactly the same "
              "address. So, let's try again!",
              {"Okay"});
    return;
  }
  registrationVars().emailRegStep = 0;  // the form is done
  game().platform->textFields->dropFocus();
  send("sendEMAILregistrationInfoWithoutNeedForValidation");
  // An id counts as a server record when it holds digits alone and is not "0": "4711" goes on to
  // wait for the reply, while "12a" or the default "0" registers on the device at once.
  const std::string id = G().text("DB_id", "0");
  if (id == "0" || id.find_first_not_of("0123456789") != std::string::npos) {
    // No server record yet: the details reach it with a later registration; the device counts as connected.
    registerByEmail();
    zprint('a', "registered by e-mail on this device");
    showEmailConnectSuccessful();
    return;
  }
  awaitEmailRegistrationReply();
}

}  // namespace

void awaitEmailRegistrationReply() {
  // Success is shown once the server has taken the details, or when it has not answered within a few seconds
  // (the details then go again later); a server that refuses them is never shown as a success.
  registrationVars().awaitingRegistrationReply = true;
  showPleaseWait("Connecting...");
  // If registrationReply came first, the flag is already false and this timer does nothing. If the
  // timer wins, it clears the flag, and a late reply to the same command passes through
  // registrationReply without a second alert.
  game().loop.after(kRegistrationWaitMs, [] {
    if (!registrationVars().awaitingRegistrationReply) return;
    registrationVars().awaitingRegistrationReply = false;
    destroyG_pleaseWait();
    registerByEmail();
    zprint('a', "registered by e-mail; the server has not confirmed it yet");
    showEmailConnectSuccessful();
  });
}

namespace {

void buildEmailForm(Node& group) {
  Vars& v = V();
  const float W = f(v.W), H = f(v.H), size = f(v.mainFontSize);
  const float top = f(v.notchAddY) + 0.09f * H;
  auto heading = engine::newText(&group, "Connect via Email", 0, top, W, v.font(3), 1.2f * size, engine::Align::Center);
  heading->fill = engine::Paint::solid(kHubYellow);
  const float labelTop = heading->y + heading->contentHeight() + 0.03f * H;
  auto label = engine::newText(&group, v.inquiryEmailList.front(), 0, labelTop, W, v.font(4), size,
                               engine::Align::Center);
  label->fill = engine::Paint::solid(kHubWhite);
  registrationVars().emailRegLabel_D = label;

  const float fieldTop = labelTop + label->contentHeight() + 0.015f * H;
  const float fieldX = 0.15f * W, fieldW = 0.7f * W, margin = 0.012f * W;
  // The frame lies behind the field and shows as a border. With W = 1000 the field spans 150 to
  // 850 and the margin is 12, so the frame spans 138 to 862.
  auto frame = engine::newRect(&group, fieldX - margin, fieldTop - margin, fieldW + 2 * margin, size + 2 * margin);
  frame->fill = engine::Paint::solid(kHubYellow);
  registrationVars().emailRegFrame_D = frame;
  // The native field is no child of the group and does not move with it. It is placed where the
  // form comes to rest, and keepFieldWithForm hides it until then.
  registrationVars().emailRegField = createField(fieldX, fieldTop, fieldW, size);

  TextButtonSpec next;
  next.text = "Next";
  next.x = 0.05f * W;
  next.y = fieldTop + size + margin + 0.04f * H;
  next.width = 0.9f * W;
  next.font = v.font(3);
  next.fontSize = size;
  next.padding = 0.012f * H;
  next.fill = v.color_darkBlue;
  next.stroke = kHubWhite;
  next.strokeWidth = std::floor(f(0.004 * v.H)) + 1;
  TextButton button = newTextButton(group, next);
  registrationVars().emailRegNext_B = button.pane;
  engine::Ref pane = button.pane;
  // Silent: the selection sound belongs to a field that passes its check.
  pressablePane(
      *button.pane, blueColours(),
      [pane] {
        // Enabled again before the check runs, because the same button serves all five steps and
        // also the retry after a refusal.
        if (auto p = engine::lockAlive(pane)) p->isEnabled = true;
        L_submitStep();
      },
      "Next", true);
  showCloseButton("emailRegistrationScreen", group);
}

}  // namespace

// ---- Connect screen ---------------------------------------------------------------------------------------------

void connectScreen(const std::string& from) {
  zprint('a', "connectScreen from " + from);
  Vars& v = V();
  questionVars().countDownActive = false;
  // The old screen goes before the new one is built, so a repeated call does not stack two of
  // them.
  engine::removeAndForget(v.G_connect);
  connectMusic();

  auto group = engine::newGroup(&game().stage.root());
  // Built at y = FH and brought in by groupsIn below, once the layout is complete.
  group->y = f(v.FH);
  v.G_connect = group;
  const GameHeading heading = showGameHeading(*group, kHubWhite);
  const float top = heading.bottom + f(0.02 * v.H);
  fitBySize(*group, v.mainFontSize, 0.95, [top](Node& box, double size) { return layOutConnect(box, size, top); });

  groupsIn(1, {{0, "G_connect", group}});
  const std::vector<GroupMove> out = {
      {0, "G_title", v.G_title},         {0, "G_intro", v.G_intro},           {0, "G_progress", v.G_progress},
      {0, "G_spin", v.G_spin},           {0, "G_question", v.G_question},     {0, "G_emailReg", v.G_emailReg},
      {0, "G_tutorial", v.G_tutorial},   {0, "G_tutorial2", v.G_tutorial2},   {0, "G_readBible", v.G_readBible},
      {0, "G_levelUp", v.G_levelUp},     {0, "G_achievements", v.G_achievements}, {0, "G_supportUs", v.G_supportUs},
      {0, "G_splash", v.G_splash},       {0, "G_disclaimer", v.G_disclaimer}, {0, "G_ageSelection", v.G_ageSelection},
      {2, "G_icons", v.G_icons}};
  // The count is taken from the list, so a group added above needs no second change. The call in
  // emailRegistrationScreen writes its count as a number, which must be kept in step with its
  // entries.
  groupsOut(out.size(), out);
}

void L_fbLoginSucceededOnConnect() {
  Vars& v = V();
  // The player may have left the connect screen before the login answers, so nodes that are gone
  // are skipped.
  for (const engine::Ref* r : {&registrationVars().connectFacebook_B, &registrationVars().connectFacebook_T,
                               &registrationVars().connectEmail_B, &registrationVars().connectEmail_T})
    if (auto n = engine::lockAlive(*r)) {
      n->visible = false;
      n->isEnabled = false;
    }
  // The transitions are cancelled before the icons are removed, so none goes on working on a
  // removed node.
  game().loop.cancelTween(v.fbIconTransition);
  game().loop.cancelTween(v.emailIconTransition);
  game().loop.cancelTween(v.fbShareTransition);
  for (engine::Ref* r : {&v.fbIconRotatingCircleObj, &v.fbIcon_D, &v.emailIcon_D, &v.fbShareIcon_D})
    engine::removeAndForget(*r);
}

void L_fbLoginFailedOnConnect() {
  if (auto b = engine::lockAlive(registrationVars().connectFacebook_B)) b->isEnabled = true;
}

// ---- E-mail form ------------------------------------------------------------------------------------------------

std::shared_ptr<platform::TextField> createField(double x, double y, double width, double height) {
  platform::TextFieldSpec spec;
  spec.x = f(x);
  spec.y = f(y);
  spec.width = f(width);
  spec.height = f(height);
  spec.fontFile = V().font(2);
  // The text is smaller than the field to leave room above and below it: a height of 40 gives size
  // 28.
  spec.fontSize = f(0.7 * height);
  return game().platform->textFields->create(spec);
}

void emailRegistrationScreen() {
  zprint('a', "emailRegistrationScreen");
  Vars& v = V();
  // The order matters: what belongs to an earlier form goes first, then the group and its field
  // are built, then the timer and the listener attach to them, and showStep comes last because it
  // fills in the label and the field.
  removeEmailField();
  engine::removeAndForget(v.G_emailReg);
  auto group = engine::newGroup(&game().stage.root());
  group->y = f(v.FH);
  v.G_emailReg = group;
  buildEmailForm(*group);
  keepFieldWithForm();
  listenForEnter();
  showStep(1);

  groupsIn(1, {{0, "G_emailReg", group}});
  groupsOut(4, {{0, "G_title", v.G_title},
                {0, "G_connect", v.G_connect},
                {0, "G_progress", v.G_progress},
                {0, "G_question", v.G_question}});
}

// Returns nothing when the field passes and the refusal text otherwise, after showing it. The
// branches compare fieldName with fixed texts, so the entries of inquiryEmailList must match them
// exactly; a name that fits no branch passes without being saved. The trimmed text is written
// back, so the player sees what was checked.
std::optional<std::string> checkAndSaveField(const std::string& fieldName, platform::TextField& textField) {
  std::string text = trimSpaces(textField.text());
  textField.setText(text);
  std::optional<std::string> message;
  const auto& bad = V().badWords;
  // Compares the whole nickname, capitals included, with the list; a listed word inside a longer
  // nickname does not match.
  if (fieldName == "Nickname" && std::find(bad.begin(), bad.end(), text) != bad.end()) {
    message = "Sorry, we cannot accept an inappropriate word. Please try again.";
  } else if (characterCount(text) > kMaxFieldCharacters || !wire::validUtf8(text)) {
    // The server keeps 255 bytes of each: a longer text would be refused there, with the player told nothing.
    message = "Your " + std::string(fieldName == "Confirm Email" ? "Email Address" : fieldName) +
              " can have at most " + std::to_string(kMaxFieldCharacters) + " characters";
  } else if (fieldName == "First Name" || fieldName == "Last Name") {
    if (text.empty()) {
      message = "Your " + fieldName + " cannot be blank";
    } else {
      G().set(fieldName == "First Name" ? "firstName" : "lastName", text);
      saveGame();
    }
  } else if (fieldName == "Nickname") {
    if (text.empty()) {
      message = "Your Nickname cannot be blank";
    } else if (text.size() < 4) {
      message = "Your Nickname must have at least 4 characters";
    } else {
      G().set("nickName", text);
      saveGame();
    }
  } else if (fieldName == "Email Address" || fieldName == "Confirm Email") {
    if (!text.empty()) {
      text = lowerCase(text);
      textField.setText(text);
    }
    // The confirmation is saved without a check of its form. The address from step 4 has passed
    // that check, so the comparison in L_submitStep turns away a malformed one.
    if (fieldName == "Confirm Email") {
      G().set("emailConfirmation", text);
      saveGame();
    } else if (text.empty() || !contains(text, '@') || !contains(text, '.') || contains(text, ' ')) {
      message = "You must type a valid Email Address";
    } else {
      G().set("email", text);
      saveGame();
    }
  }
  if (message) {
    zprint('a', fieldName + " refused: " + *message);
    showAlert("Message", *message, {"Okay"});
  }
  return message;
}

// ---- The end of a registration, and the validation --------------------------------------------------------------

std::optional<int> checkRegistrationFieldsAtStart() {
  // Gives 1 or nothing, so callers can test the result for presence. Both "none" and an empty name
  // count as missing; the nickname needs at least 4 bytes and the address at least 5, and the
  // address must equal its confirmation.
  const Record& g = G();
  const std::string first = g.text("firstName"), last = g.text("lastName"), nick = g.text("nickName"),
                    email = g.text("email");
  const bool names = first != "none" && !first.empty() && last != "none" && !last.empty();
  const bool nickname = nick != "none" && nick.size() > 3;
  const bool address = email != "none" && email.size() > 4 && contains(email, '@') && contains(email, '.') &&
                       !contains(email, ' ');
  if (names && nickname && address && email == g.text("emailConfirmation")) return 1;
  return std::nullopt;
}

void doSuccessfulRegistrationAndDoWhatsNext(const std::string& authType) {
  zprint('a', "doSuccessfulRegistrationAndDoWhatsNext " + authType);
  // A player who is already registered can connect another way: auth_type changes, but the reward
  // is not given a second time.
  if (G().integer("registration") == 0) {
    G().set("registration", 1);
    economyVars().getRewardForRegistration = true;
  }
  G().set("auth_type", authType);
  saveGame();
  // Queued with delay 1, ahead of the screen change at 10.
  send("sendRegistrationInfoThenWaitForValidationEmail");
  go2(GoTo{10, titleOrSpin()});
}

void checkIfConnectCompletedButNotValidated() {
  // Asks only for a player who has a server record and complete details but is not registered yet.
  // The reply goes through registrationReply, which sends the e-mail again if a code is still
  // open.
  if (G().text("DB_id", "0") != "0" && G().integer("registration") == 0 && checkRegistrationFieldsAtStart())
    send("waitingForValidationOnceThenResendEmail", 1000);
}

namespace {

void askToValidateAgain() {
  showAlert("Connect - Action Required",
            "We see you connected, but we haven't received your validation. We just resent another validation email. "
            "Can you please check the email we sent to " +
                G().text("email") + " and click the validation link?",
            {"Okay", "Change Name/Email"}, [](const json& event) {
              // Buttons count from 1, so 2 is "Change Name/Email". Okay, or an event without a
              // click, leaves everything as it is.
              if (event.value("action", "") != "clicked" || event.value("index", 0) != 2) return;
              engine::removeAndForget(V().G_splash);
              removeAd();
              go2(GoTo{1, emailRegistrationScreenOp()});
            });
}

}  // namespace

void registrationReply(const std::string& command, const json& reply) {
  // Becomes null when the reply is no object or has no result, so the type tests below simply
  // fail.
  const json result = reply.is_object() ? reply.value("result", json()) : json();
  if (command == "sendEMAILregistrationInfoWithoutNeedForValidation" && registrationVars().awaitingRegistrationReply) {
    registrationVars().awaitingRegistrationReply = false;
    destroyG_pleaseWait();
    // Success takes both the flag and a non-empty result array; anything else ends in the failure
    // alert, which leads back to the form.
    if (reply.value("success", false) == true && result.is_array() && !result.empty()) {
      registerByEmail();
      zprint('a', "registered by e-mail");
      showEmailConnectSuccessful();
    } else {
      zprint('a', "the server refused the registration: " + reply.value("error", std::string()));
      showAlert("Email Connect Failed",
                "The game server did not accept these details, so you are not connected yet. Please check them and "
                "try again.",
                {"Okay"}, [](const json&) { go2(GoTo{1, emailRegistrationScreenOp()}); });
    }
    return;
  }
  if (command == "resendValidationEmailAfterInitialEmailsAlreadySent") {
    if ((result.is_array() || result.is_object()) && !result.empty()) {
      // Starts the waiting times over, so the new e-mail is followed by quick polls again.
      registrationVars().validationPolls = 0;
      send("waitingForValidation");
    }
    return;
  }
  const bool poll = command == "waitingForValidation";
  if (!poll && command != "waitingForValidationOnceThenResendEmail") return;
  const auto code = getDBfieldResponse("emailValidationCode", result);
  // Without the field in the reply nothing more is scheduled, so polling ends here. An empty code
  // is different: it means that the address has been validated.
  if (!code) return;
  if (code->empty()) {
    zprint('a', "e-mail address validated");
    // A player already registered gets neither the reward nor the alert again, and neither appears
    // while a game is being restored.
    if (G().integer("registration") == 0 && !game().flags.restoringGame) {
      registerByEmail();
      showEmailConnectSuccessful();
    }
  } else if (poll) {
    int& polls = registrationVars().validationPolls;
    // With polls at 0, 1 and 5 the delay is 1000, 2000 and 32000; at 6 it would be 64000 and is
    // held at 60000. Capping the exponent at 16 keeps the power small however long the polling
    // runs, and 2^16 seconds is far beyond the limit anyway.
    const double delay = std::min(kLongestValidationPollMs, kFirstValidationPollMs * std::pow(2.0, std::min(polls, 16)));
    ++polls;
    send("waitingForValidation", delay);
  } else if (*code != "0") {
    // The rising delays set the order: the details, the request for another e-mail, then the
    // question to the player. The reply to that request starts the regular polling. A code of "0"
    // leads to none of this.
    send("sendRegistrationInfoThenWaitForValidationEmail", 100);
    send("resendValidationEmailAfterInitialEmailsAlreadySent", 200);
    go2(GoTo{300, op("askToValidateAgain", askToValidateAgain)});
  }
}

void reportPage(int page) {
  // The page moves forward only: with 5 saved, a report of 4 or 5 is ignored, while 6 is saved and
  // then sent.
  if (page <= G().integer("page")) return;
  G().set("page", page);
  saveGame();
  send("reportPage");
}

namespace {

// A missing argument or one that is no text becomes empty, so an operation called by name without
// arguments still runs.
std::string textArg(const Args& a, size_t i) { return a.size() > i && a[i].is_string() ? a[i].get<std::string>() : ""; }

}  // namespace

void registerRegistrationOps() {
  registerOp(opWithArgs("connectScreen", [](const Args& a) { connectScreen(textArg(a, 0)); }));
  registerOp(emailRegistrationScreenOp());
  registerOp(op("checkIfConnectCompletedButNotValidated", checkIfConnectCompletedButNotValidated));
  registerOp(opWithArgs("registrationReply",
                        [](const Args& a) { registrationReply(textArg(a, 0), a.size() > 1 ? a[1] : json()); }));
  registerOp(opWithArgs("reportPage", [](const Args& a) {
    // A call without a number is ignored, since there is no page that could stand in for it.
    if (!a.empty() && a[0].is_number()) reportPage(a[0].get<int>());
  }));
  registerOp(opWithArgs("doSuccessfulRegistrationAndDoWhatsNext",
                        [](const Args& a) { doSuccessfulRegistrationAndDoWhatsNext(textArg(a, 0)); }));
  registerOp(op("L_fbLoginSucceededOnConnect", L_fbLoginSucceededOnConnect));
  registerOp(op("L_fbLoginFailedOnConnect", L_fbLoginFailedOnConnect));
}

}  // namespace lumora

#pragma once
// Fields of V that belong to the question screen, the power-ups and the fireworks.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/loop.h"
#include "engine/node.h"
#include "app/effects.h"

namespace lumora {

// One prepared burst of the vector fireworks: its group and, per star, where it rests and where it flies.
struct FireworkStar {
  engine::Ref star;
  engine::Point start, target;
};
struct FireworkSet {
  engine::Ref group;
  std::vector<FireworkStar> stars;
};

struct QuestionVars {
  // ---- The question asked
  std::string question;
  int lastRandom24 = 0;  // the row of the answer orders drawn for lastQuestion
  std::vector<std::string> bookRefs, verseRefs;
  std::string answerBook, answerVerse;
  std::optional<int> answerBookNumber;  // 1..67, unset for a name outside the list
  size_t lengthOfQuestionAndAnswerTexts = 0;
  int correctAnswer = 0;                        // the shown position, 1..4, of the right answer
  std::array<engine::Ref, 5> answers_D, answerPane_D;  // position 5: "Show me, I don't know"

  // ---- The countdown
  double countDown = 0;  // 1000 fills the meter once; -1000 once it has ended
  bool countDownActive = false;
  int meterChange = 0;   // 0 none, 1 yellow shown, 2 red shown
  double countDownUsed = 0;  // countdown units run off for this question, at whatever speed the player chose
  int questionCompletion = 0;  // help counter: 2 after a helping power-up, +1 right, 0 wrong; 3 = right with help
  engine::TimerId countDownTimer = 0;
  engine::TimerId scoreCountDownTimer = 0;

  // ---- Power-ups
  std::array<engine::Ref, 4> iconObjs;  // Bible, Time, Bomb, Bolt
  bool powerUpWhiteCircles = false;
  std::array<std::optional<RotatingCircles>, 4> powerUpWhiteCircles_TD;
  engine::Ref powerUpArrow_D;
  bool bombPressed = false, boltPressed = false, boltBusy = false;

  // ---- Fireworks
  std::vector<FireworkSet> fireworkSets;
  std::vector<engine::Ref> circles_D;  // the big firework's circles
};

// This run's fields of this kind: a part of V, rebuilt with it.
QuestionVars& questionVars();

}  // namespace lumora

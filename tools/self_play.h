#pragma once
// The developer switches of a development build and what they do: the converter or the self-test run at start-up
// instead of the game, and the game plays itself through the play loop. Also the set-up that brings a game to its
// last questions, which the title screen's hidden gestures call in every build.
//
// A shipped build is configured with LUMORA_DEVELOPER_SWITCHES off: the switches then read as constant false and
// the hooks below are empty, so none of their code is in the game.

#include <string>

#include "app/record.h"
#include "engine/node.h"

namespace lumora {

// Leaves questionsLeft questions in every category: counters, answered count, certificates and celebrations.
void setUpGameToTestFinish(int questionsLeft);
// Registers this module's operations by name.
void registerSelfPlayOps();

#if LUMORA_DEVELOPER_SWITCHES

// The process-wide switches; they survive a restart of the game and are never saved.
struct DeveloperSwitches {
  bool saveQuestions = false;                  // start-up runs the converter instead of the game
  bool testAllQuestionsAutomatically = false;  // start-up loads the questions and runs the self-test
  int testAllQuestionsByPlayingThem = 0;       // the game plays itself; 1: the next answer is right, 2: wrong
  bool increaseGoldAndLives = false;           // with the previous: plenty of gold and lives, the reader after wrong
};
DeveloperSwitches& developerSwitches();
// Sets a switch from "NAME" or "NAME=VALUE"; false, with the reason, for an unknown name or a bad value.
bool setDeveloperSwitch(const std::string& setting, std::string& error);

// True while the game plays itself.
bool selfPlaying();
// Start-up with a tool switch: runs the converter or the self-test in place of the game; true when it did.
bool runDeveloperToolAtStartUp();
// Start-up of the game that plays itself: with increaseGoldAndLives, 50000 gold and 2000 lives.
void selfPlayStartUp();
// True (and logged) when a tool switch suppresses every database command.
bool databaseCommandSuppressed(const json& params);
// The game that plays itself presses button ms after this call, waiting while a screen transition runs.
void selfPlayPress(engine::Node& button, double ms = 1000);
// The continue button of the screen named by label (the follow-up's labels): pressed after 1000 ms, 3000 ms on the
// progress screen; with increaseGoldAndLives a wrong answer opens the reader instead.
void selfPlayContinue(const std::string& label, engine::Node& button);
// Stops the game that plays itself at a question whose text cannot be drawn, showing the text and its bytes.
void selfPlayCheckQuestionText(const engine::Node& text);
// The question screen answers by itself after 1000 ms, right and wrong by turns.
void selfPlayAnswer();

#else

struct DeveloperSwitches {
  static constexpr bool saveQuestions = false;
  static constexpr bool testAllQuestionsAutomatically = false;
  static constexpr int testAllQuestionsByPlayingThem = 0;
  static constexpr bool increaseGoldAndLives = false;
};
constexpr DeveloperSwitches developerSwitches() { return {}; }
constexpr bool selfPlaying() { return false; }
inline bool runDeveloperToolAtStartUp() { return false; }
inline void selfPlayStartUp() {}
inline bool databaseCommandSuppressed(const json&) { return false; }
inline void selfPlayPress(engine::Node&, double = 1000) {}
inline void selfPlayContinue(const std::string&, engine::Node&) {}
inline void selfPlayCheckQuestionText(const engine::Node&) {}
inline void selfPlayAnswer() {}

#endif

}  // namespace lumora

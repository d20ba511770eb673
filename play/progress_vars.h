#pragma once
// Fields of V that belong to the progress and ranking screen, the level-up screen, achievements and certificates, and the Bible reader.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/loop.h"
#include "engine/node.h"

namespace lumora {

// The seven parallel lists of one ranking, row j in element j of each.
struct RankingLists {
  std::vector<std::string> rank, level, accuracy, nickName, location, facebookId, score;
  size_t size() const { return rank.size(); }
};

struct ProgressVars {
  // ---- Progress and ranking
  engine::TweenId meterTransition1 = 0, meterTransition2 = 0, meterTransition3 = 0;
  engine::Ref rankTable_D;                 // the group that holds the ranking table
  engine::Ref thinking_D;                  // turns while a ranking is being fetched
  std::vector<engine::Ref> rankings_D;     // the texts of the ranking rows
  std::vector<engine::Ref> rankImages_D;   // the photos of the rows
  int rankLine = 0;                        // the player's own row, 0 when not listed
  std::optional<RankingLists> lastDisplayedRanking;
  int totalNumberOfRankingsWeHaveRoomToDisplay = 0;
  engine::Ref connectPane_D;

  // ---- Level-up
  bool levelUpGreatButtonPressed = false;

  // ---- Achievements and certificates
  engine::Ref levelText_D;   // the level's value on the achievements screen
  engine::Ref sharesValue_D, sharesArrow_D;
  engine::Ref shareAndPrint_D;
  // The two signatures on every certificate: the questions' author with his title, and the second signatory.
  std::vector<std::string> certificateSignatures{"Rev. Jonah Whitfield", "Clara Benning"};

  // ---- Bible reader
  engine::Ref nextRef_C, nextRef_B;
  double lastButtonY = 0;
  std::string bibleShareText;  // the passage as a share would offer it
};

// This run's fields of this kind: a part of V, rebuilt with it.
ProgressVars& progressVars();

}  // namespace lumora

#pragma once
// The achievements screen (level, earnings, shares and the five categories), the certificates screen and the
// certificates themselves, small in their cells or full size for the share sheet.

#include <ctime>
#include <string>

#include "engine/node.h"

namespace lumora {

// Shows the achievements; next names the screen operation that continue leads to and, when not empty,
// replaces the one kept from earlier calls.
void achievementsScreen(const std::string& next);
// The certificates screen, over the achievements screen.
void shareAndPrintCerts();
// Builds one certificate into V.G_certs and returns it. sealIndex is 1-based into V.filenamesSuffixes
// (certificate k uses k + 3). big "bigAndShare" makes the full-size picture and hands it to the share sheet.
engine::NodePtr createCertificate(const std::string& title, double x, double y, double width, double maxHeight,
                                  int sealIndex, const std::string& big = "");
// How much of category k (1 to 5) has been asked, from 0 to 1.
double categoryCompletion(int k);
// The completion as the screen shows it: "45.5%", "100%".
std::string completionText(double completion);
// One invitation per four levels, at least one.
bool shareTargetMet();
// "Dated this 22nd day of January, 2027" for a local date.
std::string certificateDateLine(const std::tm& local);
// Registers the operations of this module by name.
void registerAchievementsOps();

}  // namespace lumora

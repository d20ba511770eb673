/*
 * Drives the store code inside a test game in two ways: through products_purchase and the buttons
 * of the sandbox sheet, or by handing transactionCallback an event made by hand. Shop starts the
 * game for a platform and store, and has to exist before the shared state in G(), V(), storeVars()
 * and economyVars() is used. Results are read from that state, from the recorded platform calls,
 * from the log and from the list of scheduled screens. The tests move the clock themselves, so
 * delayed steps can be checked to the millisecond.
 */
#include "engage/store.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/widgets.h"
#include "support/test_game.h"
#include "engage/store_vars.h"
#include "play/economy_vars.h"
#include "play/question_vars.h"

using namespace lumora;
using lumora::testing::TestGame;

namespace {

// Expected character for character, with the ">" in front and two spaces before the price. Labels
// that come from the store have no ">", which tells the two kinds apart.
const std::vector<std::string> kBuiltIn = {">20 Lives & 50 Gold  $2.99", ">50 Lives & 100 Gold  $5.99",
                                           ">100 Lives & 250 Gold  $9.99", ">250 Lives & 600 Gold  $18.99",
                                           ">500 Lives & 5000 Gold  $24.99"};

Options on(const std::string& platform, const std::string& store) { return {.platform = platform, .store = store}; }

// A started game on a platform and store, a player with 10 lives and 50 gold who has seen the title screen.
struct Shop {
  // The record is written before start() so that the game begins with it; fields set later would
  // miss whatever start() does with them.
  TestGame t;
  Shop(const std::string& platform, const std::string& store) : t(on(platform, store)) {
    t.writeGameJson(R"({"lives":10,"goldCoins":50,"iOSplayerID":"G:1000"})");
    t.start();
    t.advance(1000);  // Google's "initialized" and the products
    // A cancelled purchase returns to the title screen only once the player has reached it, so the
    // tests that expect the return need this.
    V().reachedTitleScreen = 1;
  }
  // Copies the store calls of one name in the order they were made. It reads the global game() and
  // not t, and it includes calls made while the Shop was set up.
  std::vector<platform::ServiceCall> calls(const std::string& what) const {
    std::vector<platform::ServiceCall> out;
    for (const auto& c : game().platform->calls.calls())
      if (c.service == "store" && c.what == what) out.push_back(c);
    return out;
  }
  // Buys pack index through the sandbox sheet, answering it with button answer.
  void buy(int index, int answer) {
    // Packs count from 1 to 5. Of the buttons, 1 pays, 4 answers that the pack is already owned
    // and 5 leaves the payment pending.
    products_purchase(index);
    // A failed ASSERT leaves only buy(), not the test that called it.
    ASSERT_EQ(calls("purchase").size() > 0, true);
    auto shown = game().platform->alerts->onDisplay();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().title, "Sandbox Store");
    game().platform->alerts->press(answer);
    // The answer of the sheet arrives with a delay, and 250 ms cover it.
    t.advance(250);
  }
  // Sees a return to the title that is scheduled but has not run yet, so ask before moving the
  // clock past it.
  static bool titleScheduled() {
    for (const auto& p : pendingGoTos())
      if (p.name == "titleScreen") return true;
    return false;
  }
};

// The receipt fields have fixed, recognisable values: finding "receipt-1" in storeVars() proves
// that the transaction was stored. By default the event is no error and names Google's first pack.
platform::StoreEvent event(const std::string& state, const std::string& id = "g50l20", bool isError = false,
                           const std::string& errorType = "") {
  platform::StoreEvent e;
  e.transaction.state = state;
  e.transaction.productIdentifier = id;
  e.transaction.isError = isError;
  e.transaction.errorType = errorType;
  e.transaction.receipt = "receipt-1";
  e.transaction.identifier = "id-1";
  e.transaction.date = "2027-01-01T00:00:00Z";
  e.transaction.signature = "sig-1";
  return e;
}

}  // namespace

// A store label is the product's title, two spaces and its price. The fifth product is requested
// with the others, yet its label stays the built-in one.
TEST(StoreProducts, GooglePlayShowsTheStoresLabelsForPacksOneToFourAndKeepsTheFifth) {
  Shop s("android", "google");
  ASSERT_EQ(s.calls("loadProducts").size(), 1u);
  EXPECT_EQ(s.calls("loadProducts")[0].details.at("ids"), "g50l20,g100l50,g250l100,g600l250,g5000l500");
  const std::vector<std::string> want = {"20 Lives + 50 Gold  $2.99", "50 Lives + 100 Gold  $5.99",
                                         "100 Lives + 250 Gold  $9.99", "250 Lives + 600 Gold  $18.99",
                                         kBuiltIn[4]};
  EXPECT_EQ(V().productDescriptions, want);
}

TEST(StoreProducts, TheStoresPricesReplaceTheBuiltInOnesAndInvalidIdsAreLogged) {
  Shop s("android", "google");
  // Two valid products and one invalid id. The fifth pack comes with a price of its own, 19,99 €,
  // to show that it is ignored.
  productCallback({{{"g50l20", "t", "Twenty", "2,49 €"}, {"g5000l500", "t", "Five hundred", "19,99 €"}}, {"g100l50"}});
  EXPECT_EQ(V().costForLivesAndGold[0], "2,49 €");
  EXPECT_EQ(V().productDescriptions[0], "Twenty  2,49 €");
  EXPECT_EQ(V().costForLivesAndGold[4], "$24.99") << "the fifth pack keeps its own on Android";
  EXPECT_TRUE(s.t.logged("invalid product: g100l50"));
}

// The store is set up, but no products are requested, so the labels never change.
TEST(StoreProducts, IosNeverLoadsProductsAndShowsTheBuiltInLabels) {
  Shop s("ios", "apple");
  ASSERT_EQ(s.calls("init").size(), 1u);
  EXPECT_EQ(s.calls("init")[0].details.at("store"), "apple");
  EXPECT_TRUE(s.calls("loadProducts").empty());
  EXPECT_EQ(V().productDescriptions, kBuiltIn);
}

TEST(StoreProducts, AmazonLoadsItsProductsOneMillisecondAfterInit) {
  // A bare TestGame, because Shop moves the clock by 1000 ms and would skip the one millisecond
  // under test.
  TestGame t(on("android", "amazon"));
  t.start();
  auto loads = [] {
    size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& c : game().platform->calls.calls()) n += c.what == "loadProducts";
    return n;
  };
  EXPECT_EQ(loads(), 0u);
  t.advance(1);
  EXPECT_EQ(loads(), 1u);
}

TEST(StoreProducts, NoStoreAndTheSimulatorSetUpNone) {
  Shop none("android", "none");
  EXPECT_TRUE(none.t.logged("In-app purchases are not available for this platform."));
  EXPECT_TRUE(none.calls("init").empty());
  // With no store a purchase ends in a log line: no veil that would block the screen, and the 10
  // lives stay.
  products_purchase(1);
  EXPECT_TRUE(none.t.logged("Store inactive3"));
  EXPECT_FALSE(displayed(V().G_pleaseWait));
  EXPECT_EQ(G().integer("lives"), 10);

  Shop simulator("simulator", "apple");
  EXPECT_TRUE(simulator.calls("init").empty());
}

// No clock is moved between the purchase and the checks, so lives, gold and the save all have to
// be done when products_purchase returns.
TEST(StorePurchase, TheSimulatorGrantsAtOnceAndReportsWithEmptyReceiptFields) {
  Shop s("simulator", "apple");
  const int lives = G().integer("lives"), gold = G().integer("goldCoins");
  products_purchase(2);
  EXPECT_EQ(G().integer("lives"), lives + 50);
  EXPECT_EQ(G().integer("goldCoins"), gold + 100);
  EXPECT_EQ(G().integer("buyer"), 1);
  EXPECT_EQ(V().price, "$5.99");
  EXPECT_EQ(V().itemPurchased, "Lives:Gold");
  EXPECT_EQ(V().howManyPurchased, "50:100");
  EXPECT_TRUE(storeVars().transactionReceipt.empty() && storeVars().transactionIdentifier.empty() &&
              storeVars().transactionDate.empty() && storeVars().transactionSignature.empty());
  EXPECT_TRUE(s.calls("purchase").empty());
  // The report to the server is only scheduled at this point, so it is looked for among the
  // pending calls.
  bool reported = false;
  for (const auto& p : pendingGoTos()) reported |= p.name == "accessDB";
  EXPECT_TRUE(reported);
  EXPECT_EQ(json::parse(s.t.savedGame())["buyer"], 1);
}

TEST(StorePurchase, APackIdThatIsNotThereIsAnError) {
  Shop s("android", "google");
  // The numbers just outside the valid range of 1 to 5.
  for (int index : {0, 6}) products_purchase(index);
  EXPECT_EQ(s.t.countLogged("Product id error!"), 2u);
  EXPECT_TRUE(s.calls("purchase").empty());
}

TEST(StorePurchase, GooglePlayBuysTheIdWithAVeilAndConsumesThePackOnceBought) {
  Shop s("android", "google");
  products_purchase(1);
  // The veil is up before the sheet is answered, which keeps the player from starting a second
  // purchase meanwhile.
  EXPECT_TRUE(displayed(V().G_pleaseWait));
  EXPECT_EQ(storeVars().currentPurchaseID, "g50l20");
  ASSERT_EQ(s.calls("purchase").size(), 1u);
  EXPECT_EQ(s.calls("purchase")[0].details.at("form"), "id");
  game().platform->alerts->press(1);
  s.t.advance(250);
  EXPECT_EQ(G().integer("lives"), 30);
  EXPECT_EQ(G().integer("goldCoins"), 100);
  // A consumable on Google Play can't be bought again until it is consumed, so each grant has to
  // be followed by this call for the same id.
  ASSERT_EQ(s.calls("consumePurchase").size(), 1u);
  EXPECT_EQ(s.calls("consumePurchase")[0].details.at("ids"), "g50l20");
  s.t.advance(1000);
  EXPECT_TRUE(s.t.logged("consumed: g50l20"));
  EXPECT_FALSE(displayed(V().G_pleaseWait));
  // The receipt is Google's JSON with its order id and token; the signature is base64.
  const json receipt = json::parse(storeVars().transactionReceipt);
  EXPECT_TRUE(std::regex_match(receipt["orderId"].get<std::string>(), std::regex(R"(GPA\.\d{4}-\d{4}-\d{4}-\d{5})")));
  EXPECT_EQ(receipt["orderId"], storeVars().transactionIdentifier);
  EXPECT_FALSE(receipt["purchaseToken"].get<std::string>().empty());
  // 342 characters and "==" make 344, which is base64 for 256 bytes.
  EXPECT_TRUE(std::regex_match(storeVars().transactionSignature, std::regex("[A-Za-z0-9+/]{342}==")));
  EXPECT_EQ(storeVars().transactionDate, "2027-01-01T00:00:01Z");
}

// Neither store consumes a pack here: both finish the transaction instead. They differ in the form
// of the receipt, base64 text for Apple and the identifier itself for Amazon.
TEST(StorePurchase, TheAppStoreTakesAListAndAmazonTheFifthPackGrants500And5000) {
  Shop apple("ios", "apple");
  apple.buy(1, 1);
  ASSERT_EQ(apple.calls("purchase").size(), 1u);
  EXPECT_EQ(apple.calls("purchase")[0].details.at("form"), "list");
  EXPECT_EQ(apple.calls("finishTransaction").size(), 1u);
  EXPECT_EQ(G().integer("lives"), 30);
  EXPECT_TRUE(std::regex_match(storeVars().transactionReceipt, std::regex("[A-Za-z0-9+/]+=*")));
  EXPECT_TRUE(std::regex_match(storeVars().transactionIdentifier, std::regex(R"(2000000\d{9})")));

  Shop amazon("android", "amazon");
  amazon.buy(5, 1);
  EXPECT_EQ(amazon.calls("purchase")[0].details.at("product"), "amz-g1000l400");
  EXPECT_EQ(G().integer("lives"), 510);
  EXPECT_EQ(G().integer("goldCoins"), 5050);
  EXPECT_EQ(V().price, "$24.99");
  EXPECT_EQ(amazon.calls("finishTransaction").size(), 1u);
  EXPECT_TRUE(amazon.calls("consumePurchase").empty());
  EXPECT_EQ(storeVars().transactionReceipt, storeVars().transactionIdentifier);
}

TEST(StorePurchase, AlreadyOwnedOnGooglePlayConsumesAllFiveAndThePackCanBeBoughtAgain) {
  Shop s("android", "google");
  // The refused purchase doesn't say which pack blocks it in a way the test relies on; all five
  // ids are consumed in one call.
  s.buy(3, 4);
  ASSERT_EQ(s.calls("consumePurchase").size(), 1u);
  EXPECT_EQ(s.calls("consumePurchase")[0].details.at("ids"), "g50l20,g100l50,g250l100,g600l250,g5000l500");
  s.t.advance(250);
  EXPECT_TRUE(s.t.logged("consumed: g250l100"));
  EXPECT_EQ(G().integer("lives"), 10);
  // An owned pack is no cancellation, so the player stays on the screen and can try again.
  EXPECT_FALSE(Shop::titleScheduled());
  s.t.advance(1000);
  EXPECT_FALSE(displayed(V().G_pleaseWait));
  // This time the pack is paid for: 10 + 100 lives, with nothing left over from the first attempt.
  s.buy(3, 1);
  EXPECT_EQ(G().integer("lives"), 110);
}

TEST(StorePurchase, APendingPaymentIsGrantedWhenSettledEvenOnAnotherScreen) {
  Shop s("android", "google");
  s.buy(2, 5);
  EXPECT_TRUE(s.t.logged("transaction pending g100l50"));
  s.t.advance(1000);
  EXPECT_FALSE(displayed(V().G_pleaseWait)) << "the player plays on meanwhile";
  EXPECT_EQ(G().integer("lives"), 10);
  // Leaves the screen where the pack was bought, to show that the grant doesn't depend on it.
  go2(GoTo{1, namedOp("progressScreen")});
  s.t.advance(5000);
  EXPECT_EQ(G().integer("lives"), 60);
  EXPECT_EQ(G().integer("goldCoins"), 150);
  EXPECT_EQ(G().integer("buyer"), 1);
}

// The follow-up runs at 1 ms and is still set then; by 51 ms it is gone, so a later purchase can't
// run it again.
TEST(StorePurchase, WhatFollowsAPurchaseRunsAfterOneMillisecondAndIsClearedFiftyLater) {
  Shop s("android", "google");
  int runs = 0;
  economyVars().goHereAfterPurchase = [&runs] { ++runs; };
  transactionCallback(event("purchased"));
  EXPECT_EQ(runs, 0);
  s.t.advance(1);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(static_cast<bool>(economyVars().goHereAfterPurchase));
  s.t.advance(50);
  EXPECT_FALSE(static_cast<bool>(economyVars().goHereAfterPurchase));
}

// What each kind of transaction event does to the store and the screens.
struct EventCase {
  const char* platform;
  const char* store;
  platform::StoreEvent event;
  // Calls to finishTransaction since the Shop was made.
  size_t finishes;
  const char* consumed;  // the ids consumed, "" for none
  bool toTitle, granted;
  const char* log;
};

TEST(StoreTransactions, EveryStateAndError) {
  // The rows keep pointers into these two strings, so both have to outlive the loop.
  const std::string all = "g50l20,g100l50,g250l100,g600l250,g5000l500";
  const std::string amazon = "amz-g50l20,amz-g100l50,amz-g250l100,amz-g600l250,amz-g1000l400";
  // Error type 7 means an owned pack on Google and Amazon and consumes all five ids, on Amazon
  // even without the error flag; on iOS it is an ordinary error. Apple's transactions are finished
  // after a cancellation and after an unknown state too, while on Android "deferred" is only
  // logged.
  const std::vector<EventCase> cases = {
      {"android", "google", event("purchased"), 0, "g50l20", false, true, "purchased g50l20"},
      {"android", "amazon", event("purchased", "amz-g50l20"), 1, "", false, true, "purchased amz-g50l20"},
      {"ios", "apple", event("purchased", "lm_g50l20"), 1, "", false, true, "purchased lm_g50l20"},
      {"android", "google", event("pending"), 0, "", false, false, "transaction pending"},
      {"android", "google", event("finished"), 1, "", false, false, "transaction finished"},
      {"android", "google", event("restored"), 0, "", false, false, "restored: g50l20"},
      {"android", "google", event("refunded"), 0, "", false, false, "refunded: g50l20"},
      {"android", "google", event("cancelled"), 0, "", true, false, "Transaction failed or cancelled: g50l20"},
      {"android", "google", event("failed"), 0, "", true, false, "Transaction failed or cancelled: g50l20"},
      {"android", "amazon", event("failed", "amz-g50l20", false, "7"), 0, amazon.c_str(), false, false, "consume"},
      {"android", "google", event("failed", "g50l20", true, "7"), 0, all.c_str(), false, false, "consume"},
      {"android", "google", event("failed", "g50l20", true, "4"), 0, "", false, false, "TRANSACTION ERROR"},
      {"ios", "apple", event("failed", "lm_g50l20", true, "7"), 0, "", false, false, "TRANSACTION ERROR"},
      {"ios", "apple", event("cancelled", "lm_g50l20"), 1, "", true, false, "Transaction failed or cancelled"},
      {"ios", "apple", event("pending", "lm_g50l20"), 1, "", false, false, "unknown event: pending"},
      {"android", "google", event("deferred"), 0, "", false, false, "unknown event: deferred"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + " " + c.store + " " + c.event.transaction.state + " " +
                 c.event.transaction.errorType);
    // A new game for each row: the checks for 10 lives and an empty receipt would fail if anything
    // remained from a granted row before.
    Shop s(c.platform, c.store);
    const size_t consumesBefore = s.calls("consumePurchase").size();
    transactionCallback(c.event);
    EXPECT_EQ(Shop::titleScheduled(), c.toTitle);
    EXPECT_EQ(s.calls("finishTransaction").size(), c.finishes);
    const auto consumes = s.calls("consumePurchase");
    // The ids count only if the event itself added a call; otherwise "" stands for none.
    EXPECT_EQ(consumes.size() > consumesBefore ? consumes.back().details.at("ids") : std::string(), c.consumed);
    // The first pack adds 20 lives to the 10 in all three shops.
    EXPECT_EQ(G().integer("lives"), c.granted ? 30 : 10);
    EXPECT_EQ(storeVars().transactionReceipt, c.granted ? "receipt-1" : "");
    EXPECT_TRUE(s.t.logged(c.log));
  }
}

TEST(StoreTransactions, InitializedLoadsTheProductsOneMillisecondLater) {
  Shop s("android", "google");
  transactionCallback(event("initialized", ""));
  // The one call is from the setup; the second comes a millisecond after the extra event.
  EXPECT_EQ(s.calls("loadProducts").size(), 1u);
  s.t.advance(1);
  EXPECT_EQ(s.calls("loadProducts").size(), 2u);
}

TEST(StoreTransactions, AnErrorRemovesTheVeilASecondLaterAndLeavesThePlayerWhereTheyAre) {
  Shop s("android", "google");
  // Shown by hand, since the event arrives here without a purchase that would have raised the
  // veil.
  showPleaseWait("Please wait...");
  transactionCallback(event("failed", "g50l20", true, "6"));
  s.t.advance(999);
  EXPECT_TRUE(displayed(V().G_pleaseWait));
  s.t.advance(1);
  EXPECT_FALSE(displayed(V().G_pleaseWait));
  EXPECT_FALSE(Shop::titleScheduled());
}

TEST(StoreTransactions, TwoCancellationsWithin2500MsReturnToTheTitleScreenOnce) {
  Shop s("android", "google");
  economyVars().goHereAfterPurchase = [] {};
  int titles = 0;
  // Takes the place of the real title screen, counts the visits and checks who asked for them.
  registerOp(opWithArgs("titleScreen", [&titles](const Args& a) {
    ++titles;
    EXPECT_EQ(a.at(0), "transactionCallback");
  }));
  transactionCallback(event("cancelled"));
  // Dropped at once, so that a cancelled purchase can't lead to what a paid one would have opened.
  EXPECT_FALSE(static_cast<bool>(economyVars().goHereAfterPurchase));
  // The first cancellation is at 0 ms and the second at 2499 ms, which is ignored. The third comes
  // at exactly 2500 ms and counts again, so the limit itself lies outside the window.
  s.t.advance(2499);
  transactionCallback(event("failed"));
  s.t.advance(1);
  EXPECT_EQ(titles, 1);
  transactionCallback(event("cancelled"));  // 2500 ms after the first
  s.t.advance(1);
  EXPECT_EQ(titles, 2);
}

TEST(StoreTransactions, ACancellationBeforeTheTitleScreenKeepsThePlayerThereAndFreesTheWheel) {
  Shop s("android", "google");
  V().reachedTitleScreen = 0;
  auto wheel = engine::newRect(&game().stage.root(), 0, 0, 10, 10);
  wheel->isEnabled = false;
  economyVars().wheel_D = wheel;
  // The event carries no product id, so the log has to fall back on the pack last asked for.
  storeVars().currentPurchaseID = "g600l250";
  transactionCallback(event("cancelled", ""));
  EXPECT_FALSE(Shop::titleScheduled());
  EXPECT_TRUE(wheel->isEnabled);
  EXPECT_TRUE(s.t.logged("Transaction failed or cancelled: g600l250"));
}

TEST(StoreTransactions, APurchaseDuringTheCountdownAdds2000ToItInTheCategorysColour) {
  Shop s("android", "google");
  auto meter = engine::newRect(&game().stage.root(), 0, 0, 10, 10);
  // Red with no blue in it, so the 0.6 checked below can only come from the category's colour.
  meter->fill = engine::Paint::solid({1, 0, 0, 1});
  V().countDownMeter_D = meter;
  economyVars().currentCategoryFill = {0.2f, 0.4f, 0.6f, 1};
  // 300 + 2000 = 2300, and the meter is redrawn for the new value at V().W / 1000 for each unit.
  questionVars().countDown = 300;
  transactionCallback(event("purchased"));
  EXPECT_EQ(questionVars().countDown, 2300);
  EXPECT_FLOAT_EQ(meter->width, static_cast<float>(V().W / 1000 * 2300));
  EXPECT_FLOAT_EQ(meter->fill.top.b, 0.6f);

  questionVars().countDown = -1000;  // answered: the countdown is over
  transactionCallback(event("purchased"));
  EXPECT_EQ(questionVars().countDown, -1000);
  questionVars().countDown = 300;
  // The countdown is positive again but its meter is gone. Both have to be there for the 2000 to
  // be added.
  engine::removeAndForget(V().countDownMeter_D);
  transactionCallback(event("purchased"));
  EXPECT_EQ(questionVars().countDown, 300);
}

/*
 * Runs in-app purchases from starting the store to granting lives and gold. products_init picks
 * the store and makes transactionCallback its listener; products_purchase starts a purchase, whose
 * outcome comes back as a transaction event. A purchased event reaches addPurchaseItem, which
 * credits the pack, queues the report and moves on to the waiting destination, while a failed or
 * cancelled one goes through returnAfterFailure. Packs are known by their position in
 * V.productIDs, which the lives, gold, price and description tables share. On the simulator no
 * store is started and a purchase is granted directly.
 */
#include "engage/store.h"

#include <algorithm>

#include "app/game.h"
#include "app/saved_game.h"
#include "app/scheduler.h"
#include "app/widgets.h"
#include "play/economy.h"
#include "app/sound.h"
#include "engage/store_vars.h"
#include "play/economy_vars.h"
#include "play/question_vars.h"

namespace lumora {

namespace {

constexpr double kTitleReturnGapMs = 2500;  // at most one return to the title screen in this time
constexpr double kCountDownBonus = 2000;    // a purchase during a question's countdown extends it by this
constexpr char kLog = '$';

// True wherever V.isIOS is 0, whichever store is in use; where Google and Amazon differ,
// storeServiceName decides.
bool onAndroid() { return V().isIOS == 0; }

// The index of id in V.productIDs, or none.
std::optional<size_t> packIndex(const std::string& id) {
  // The zero-based index also selects the pack's entry in the lives, gold and price tables. If an
  // id were listed twice, the first position would win.
  const auto& ids = V().productIDs;
  const auto it = std::find(ids.begin(), ids.end(), id);
  if (it == ids.end()) return std::nullopt;
  return static_cast<size_t>(it - ids.begin());
}

// A question's countdown that is running gets more time, and its meter shows it in the category's colour.
void extendCountDown() {
  Vars& v = V();
  // With no countdown running a purchase must not start one, so nothing is changed.
  if (questionVars().countDown <= 0) return;
  auto meter = engine::lockAlive(v.countDownMeter_D);
  if (!meter) return;
  const double before = questionVars().countDown;
  questionVars().countDown += kCountDownBonus;
  meter->fill = engine::Paint::solid(economyVars().currentCategoryFill);
  // The width follows the countdown at W / 1000 per unit, so the bonus of 2000 adds 2 W.
  meter->width = static_cast<float>(v.W / 1000 * questionVars().countDown);
  zprint(kLog, "countdown " + std::to_string(static_cast<int>(before)) + " extended to " +
                   std::to_string(static_cast<int>(questionVars().countDown)));
}

// After a failed or cancelled purchase: back to the title screen, at most once in 2500 ms and only once the
// title screen was reached in this run; the wheel of the spin screen takes touches again.
void returnAfterFailure() {
  Vars& v = V();
  const double now = game().loop.now();
  // An empty lastTimeDoneThis lets the first failure of a run through at once. After a return at
  // 10000, a failure at 12000 is ignored and one at 12500 returns again.
  if (v.reachedTitleScreen == 1 &&
      (!storeVars().lastTimeDoneThis || now - *storeVars().lastTimeDoneThis >= kTitleReturnGapMs)) {
    storeVars().lastTimeDoneThis = now;
    // The destination belonged to the purchase that failed; left set, it would be taken after some
    // later, unrelated purchase.
    economyVars().goHereAfterPurchase = nullptr;
    go2(GoTo{1, namedOp("titleScreen"), json::array({"transactionCallback"})});
  }
  // Outside the time check on purpose of effect: the wheel is enabled after each failure, even
  // when the return to the title screen is held back.
  if (auto wheel = engine::lockAlive(economyVars().wheel_D)) wheel->isEnabled = true;
}

// The store in use when it is active and can do what is asked; otherwise the reason is logged and none returned.
platform::Store* readyStore(bool (platform::Store::*can)() const, const char* inactive, const char* cannot) {
  // The capability to test is passed as a member function pointer, so loading and purchasing share
  // the same null and active checks. Callers must handle nullptr, which is also the answer before
  // products_init has chosen a store.
  platform::Store* store = storeVars().storeService;
  if (!store || !store->isActive()) {
    zprint(kLog, inactive);
    return nullptr;
  }
  if (!(store->*can)()) {
    zprint(kLog, cannot);
    return nullptr;
  }
  return store;
}

// The null check matters because transactionCallback is also a registered operation and can run
// with no store chosen.
void finish(const platform::StoreTransaction& t) {
  if (auto* store = storeVars().storeService) store->finishTransaction(t);
}

// Builds a transaction from the JSON argument of the registered operation. A missing or null field
// becomes an empty string, and a value that is not a string becomes its JSON text, so an errorType
// of 7 given as a number still equals the "7" that transactionCallback compares with.
platform::StoreTransaction transactionFrom(const json& j) {
  platform::StoreTransaction t;
  auto text = [&j](const char* key) {
    const auto it = j.find(key);
    return it == j.end() || it->is_null() ? std::string() : it->is_string() ? it->get<std::string>() : it->dump();
  };
  t.state = text("state");
  t.isError = j.value("isError", false);
  t.errorType = text("errorType");
  t.errorString = text("errorString");
  t.productIdentifier = text("productIdentifier");
  t.receipt = text("receipt");
  t.identifier = text("identifier");
  t.date = text("date");
  t.signature = text("signature");
  return t;
}

}  // namespace

void products_init() {
  Vars& v = V();
  // storeService stays null here, which is fine because products_purchase grants the pack on the
  // simulator before it looks for a store.
  if (v.isSimulator == 1) return;
  const std::string name = G().text("store", "none");
  if (name != "google" && name != "apple" && name != "amazon") {
    zprint(kLog, "In-app purchases are not available for this platform.");
    return;
  }
  platform::Store* store = game().platform->store.get();
  if (!store) return;
  // The store is given the game's clock before init, so that it has the time from its start.
  store->setClock([] { return game().epochSeconds(); });
  store->init(name, [](const platform::StoreEvent& e) { transactionCallback(e); });
  storeVars().storeService = store;
  storeVars().storeServiceName = name;
  zprint(kLog, "store initialised: " + name);
  // Google Play loads its products once it reports "initialized"; the App Store's are never loaded.
  if (name == "amazon") go2(GoTo{1, op("products_load_android", products_load_android)});
}

void products_load_android() {
  platform::Store* store = readyStore(&platform::Store::canLoadProducts, "Store inactive1", "Cannot load products");
  if (!store) return;
  // The answer arrives in productCallback, which matches products by id.
  store->loadProducts(V().productIDs, [](const platform::ProductsEvent& e) { productCallback(e); });
}

void productCallback(const platform::ProductsEvent& event) {
  Vars& v = V();
  for (const auto& p : event.products)
    zprint(kLog, "product " + p.productIdentifier + ": " + p.description + ", " + p.localizedPrice);
  for (const auto& id : event.invalidProducts) zprint(kLog, "invalid product: " + id);
  // Walks our own packs rather than the store's list, so the order of the answer does not matter.
  // A pack the store did not return keeps the text and price it had.
  for (size_t i = 0; i < v.productIDs.size(); ++i) {
    // The fifth pack keeps its built-in text and price on Android.
    if (i == 4 && onAndroid()) continue;
    const auto p = std::find_if(event.products.begin(), event.products.end(),
                                [&](const platform::StoreProduct& p) { return p.productIdentifier == v.productIDs[i]; });
    if (p == event.products.end()) continue;
    // The label tables may be shorter than productIDs, hence the bounds checks. The price stored
    // here is also the one addPurchaseItem puts into V.price.
    if (i < v.costForLivesAndGold.size()) v.costForLivesAndGold[i] = p->localizedPrice;
    if (i < v.productDescriptions.size()) v.productDescriptions[i] = p->description + "  " + p->localizedPrice;
  }
}

void products_purchase(int index) {
  Vars& v = V();
  // The index counts from 1, while the tables count from 0: pack 1 is productIDs[0]. An empty id
  // marks a pack that cannot be bought, and the 0 passed by the registered operation for a bad
  // argument is refused here as well.
  if (index < 1 || index > static_cast<int>(v.productIDs.size()) || v.productIDs[index - 1].empty()) {
    zprint(kLog, "Product id error!");
    return;
  }
  const std::string id = v.productIDs[static_cast<size_t>(index - 1)];
  if (v.isSimulator == 1) {
    addPurchaseItem(id);
    return;
  }
  platform::Store* store =
      readyStore(&platform::Store::canMakePurchases, "Store inactive3", "Store purchases are not available");
  if (!store) {
    // The player is told, and a player without lives is back at the menu that a player without lives sees.
    showAlert("Store not available", "Purchases cannot be made on this device at the moment.", {"OK"},
              [](const json&) {
                if (G().integer("lives") < 1) callOp("getMoreLivesAndGold", {"Lives"});
              });
    return;
  }
  // Noted before the purchase starts, because a failed or cancelled event may carry no product id
  // and transactionCallback then falls back on this one. The veil also goes up first, so that the
  // callback finds it to take down.
  storeVars().currentPurchaseID = id;
  showPleaseWait("Please wait...");
  zprint(kLog, "purchase " + id);
  // The two platforms use different overloads: a list of ids on iOS, a single id elsewhere.
  if (v.isIOS == 1)
    store->purchase(std::vector<std::string>{id});
  else
    store->purchase(id);
}

// Each event takes one branch by its state. Errors return early; the other states run on to the
// common end, where iOS transactions are finished, failures handled and the veil removed.
void transactionCallback(const platform::StoreEvent& event) {
  Vars& v = V();
  const platform::StoreTransaction& t = event.transaction;
  const bool android = onAndroid();
  zprint(kLog, "transaction " + t.state + " " + t.productIdentifier + (t.isError ? " error " + t.errorType : ""));
  if (t.isError) {
    if (android && t.errorType == "7") {
      products_consume();
    } else {
      destroyG_pleaseWait();
      zprint(kLog, "TRANSACTION ERROR: " + t.errorType + " " + t.errorString);
    }
    return;
  }
  bool failedOrCancelled = false;
  if (t.state == "pending" && android) {
    // The store reports again once the payment is settled.
  } else if (t.state == "finished" && android) {
    // Only Android handles this state by itself; on iOS it falls through to the unknown events and
    // is finished at the common end.
    finish(t);
  } else if (t.state == "purchased") {
    // Kept before addPurchaseItem runs, since that queues the purchase report these fields are
    // meant for.
    storeVars().transactionReceipt = t.receipt;
    storeVars().transactionIdentifier = t.identifier;
    storeVars().transactionDate = t.date;
    storeVars().transactionSignature = t.signature;
    // Google's packs are consumed so that the same one can be bought again; another Android store
    // just has its transaction finished. iOS waits for the common end below.
    if (android) {
      if (storeVars().storeServiceName == "google")
        products_consume({t.productIdentifier});
      else finish(t);
    }
    extendCountDown();
    playSound(v.s_cashregister);
    addPurchaseItem(t.productIdentifier);
  } else if (t.state == "restored" || t.state == "refunded" || t.state == "consumed") {
    // These states are only logged: no lives or gold are granted or taken back.
    zprint(kLog, t.state + ": " + t.productIdentifier);
  } else if (t.state == "cancelled") {
    failedOrCancelled = true;
  } else if (t.state == "failed") {
    if (android && t.errorType == "7")
      products_consume();
    else
      failedOrCancelled = true;
  } else if (t.state == "initialized") {
    go2(GoTo{1, op("products_load_android", products_load_android)});
  } else {
    zprint(kLog, "unknown event: " + t.state);
  }
  // Comes after the grant because StoreKit delivers an unfinished transaction again; finishing
  // first could lose a purchase if the game stopped in between.
  if (v.isIOS == 1) finish(t);
  if (failedOrCancelled) {
    // Falls back on the id noted by products_purchase when the event names no product.
    cancelTransaction(t.productIdentifier.empty() ? storeVars().currentPurchaseID : t.productIdentifier);
    returnAfterFailure();
  }
  destroyG_pleaseWait();
}

void products_consume(const std::vector<std::string>& ids) {
  // An empty list means every pack, so a caller with nothing to consume must not call this.
  const std::vector<std::string> list = ids.empty() ? V().productIDs : ids;
  std::string names;
  for (const auto& id : list) names += (names.empty() ? "" : ",") + id;
  zprint(kLog, "consume " + names);
  if (auto* store = storeVars().storeService) store->consumePurchase(list);
}

void cancelTransaction(const std::string& id) { zprint(kLog, "Transaction failed or cancelled: " + id); }

// Credits one pack, whether called from a store event, the simulator path or the registered
// operation. It does not check for repeats: each call grants the pack again.
void addPurchaseItem(const std::string& id) {
  Vars& v = V();
  const auto index = packIndex(id);
  // An unknown id stops before anything is changed, so the player is not marked as a buyer.
  if (!index) {
    zprint(kLog, "Product id error! " + id);
    return;
  }
  const size_t i = *index;
  G().set("buyer", 1);
  saveGame();
  // at() throws if a table is shorter than productIDs, so a pack added there needs its lives, gold
  // and price entries too.
  const int lives = v.livesForCost.at(i), gold = v.goldForCost.at(i);
  addToLives(lives);
  addToGold(gold);
  v.price = v.costForLivesAndGold.at(i);
  v.itemPurchased = "Lives:Gold";
  // The parts line up with "Lives:Gold" by position: 10 lives and 500 gold give "10:500".
  v.howManyPurchased = std::to_string(lives) + ":" + std::to_string(gold);
  zprint(kLog, "purchased " + id + ": " + std::to_string(lives) + " lives, " + std::to_string(gold) + " gold, " +
                   v.price);
  go2(GoTo{1, namedOp("accessDB"), json::array({json{{"command", "reportPurchase"}}})});
  // Tested after the grant, so a player who had run out of lives gets the music back with this
  // purchase.
  if (G().integer("lives") > 0 && v.reachedTitleScreen == 1) restartMainMusic();
  if (economyVars().goHereAfterPurchase) {
    go2(GoTo{1, op("goHereAfterPurchase", economyVars().goHereAfterPurchase)});
    // Queued with the larger delay, 50 against 1, so that the destination is taken before the
    // field is emptied for the next purchase.
    go2(GoTo{50, op("clearGoHereAfterPurchase", [] { economyVars().goHereAfterPurchase = nullptr; })});
  }
}

void registerStoreOps() {
  registerOp(op("products_init", products_init));
  registerOp(op("products_load_android", products_load_android));
  registerOp(opWithArgs("products_purchase", [](const Args& a) {
    products_purchase(!a.empty() && a[0].is_number() ? a[0].get<int>() : 0);
  }));
  // Strings and arrays of strings may be mixed: "a", ["b", "c"] consumes a, b and c. Other values
  // are skipped, and if no string is left the empty list means every pack.
  registerOp(opWithArgs("products_consume", [](const Args& a) {
    std::vector<std::string> ids;
    for (const auto& x : a) {
      if (x.is_string()) ids.push_back(x.get<std::string>());
      if (x.is_array())
        for (const auto& y : x)
          if (y.is_string()) ids.push_back(y.get<std::string>());
    }
    products_consume(ids);
  }));
  registerOp(opWithArgs("cancelTransaction", [](const Args& a) {
    cancelTransaction(!a.empty() && a[0].is_string() ? a[0].get<std::string>() : storeVars().currentPurchaseID);
  }));
  registerOp(opWithArgs("addPurchaseItem", [](const Args& a) {
    if (!a.empty() && a[0].is_string()) addPurchaseItem(a[0].get<std::string>());
  }));
  registerOp(opWithArgs("transactionCallback", [](const Args& a) {
    if (!a.empty() && a[0].is_object()) transactionCallback({"storeTransaction", transactionFrom(a[0])});
  }));
  registerOp(opWithArgs("productCallback", [](const Args& a) {
    platform::ProductsEvent e;
    // An argument that is not an object becomes an empty event, which leaves the labels as they
    // are.
    if (a.empty() || !a[0].is_object()) return productCallback(e);
    for (const auto& p : a[0].value("products", json::array()))
      e.products.push_back({p.value("productIdentifier", ""), p.value("title", ""), p.value("description", ""),
                            p.value("localizedPrice", "")});
    for (const auto& id : a[0].value("invalidProducts", json::array()))
      if (id.is_string()) e.invalidProducts.push_back(id.get<std::string>());
    productCallback(e);
  }));
}

}  // namespace lumora

// The sandbox store of the desktop. It answers as Google Play Billing, the App Store or Amazon In-App Purchasing
// would, by the store name given at init; its purchase sheet is an alert box where the person testing decides
// how the purchase ends: bought, cancelled, failed, already owned or pending (settled a little later).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/desktop_services.h"

namespace platform {

namespace {

constexpr double kInitMs = 100;      // until Google reports "initialized"
constexpr double kProductsMs = 300;  // until the products arrive
// Refusals and "consumed" events wait this long too.
constexpr double kAnswerMs = 200;    // from the sheet's answer to the transaction event
constexpr double kSettleMs = 6000;   // until a pending payment is settled
constexpr const char* kPackageName = "com.quillfen.lumora";

// The catalogue of the three stores: one row per pack.
struct Pack {
  const char* google;
  const char* apple;
  const char* amazon;
  // Lives come first here though the ids name gold first: in the row g50l20, 20 is lives and 50 is
  // gold.
  int lives, gold;
  const char* price;
};
constexpr Pack kPacks[] = {
    {"g50l20", "lm_g50l20", "amz-g50l20", 20, 50, "$2.99"},
    {"g100l50", "lm_g100l50", "amz-g100l50", 50, 100, "$5.99"},
    {"g250l100", "lm_g250l100", "amz-g250l100", 100, 250, "$9.99"},
    {"g600l250", "lm_g600l250", "amz-g600l250", 250, 600, "$18.99"},
    {"g5000l500", "lm_g5000l500", "amz-g1000l400", 500, 5000, "$24.99"},
};

// {"a", "b"} gives "a,b", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& list) {
  std::string out;
  for (const auto& s : list) out += (out.empty() ? "" : ",") + s;
  return out;
}

// Three bytes become four characters of six bits each: "Man" gives "TWFu".
std::string base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts matter where char is signed: a byte above 127 would otherwise turn negative and
    // spoil the bits of its neighbours.
    const std::uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) |
                            (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += digits[(n >> shift) & 63];
  }
  // One or two bytes left over are filled up with zero bits and "=" to a full group: "M" gives
  // "TQ==" and "Ma" gives "TWE=".
  if (i < bytes.size()) {
    std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string isoDate(double epochSeconds) {
  // The fraction of a second is cut off: 86400.9 gives 1970-01-02T00:00:00Z.
  const std::time_t t = static_cast<std::time_t>(epochSeconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buf;
}

// The answers the sheet offers; Apple has neither "already owned" nor "pending" for consumables.
enum class Answer { Buy = 1, Cancel, Fail, AlreadyOwned, Pending };

// A purchase goes through start(), which shows the sheet; answer() turns the button pressed into a
// StoreTransaction, and emit() logs it and hands it to the listener. Requests turned down on the
// way go through refuse(), which ends in emit() as well. store_ picks the rules throughout: the
// catalogue column, the form of purchase() accepted, the buttons and the shape of the receipt.
// init() has to come first, since until then each purchase is refused.
class SandboxStore : public Store {
 public:
  SandboxStore(CallLog& calls, Post post, Alerts& alerts) : calls_(calls), post_(std::move(post)), alerts_(alerts) {}

  void setClock(std::function<double()> epochSeconds) override { clock_ = std::move(epochSeconds); }

  void init(const std::string& storeName, std::function<void(const StoreEvent&)> listener) override {
    calls_.record({"store", "init", {{"store", storeName}}});
    store_ = storeName;
    listener_ = std::move(listener);
    // Another name, such as "none", leaves the store inactive, and start() then refuses every
    // purchase.
    active_ = store_ == "google" || store_ == "apple" || store_ == "amazon";
    initialized_ = store_ != "google";
    if (store_ == "google")
      later(kInitMs, [this] {
        // Set before the event goes out, so that the listener can already buy from inside it. The
        // other stores are ready at once and send no such event.
        initialized_ = true;
        StoreTransaction t;
        t.state = "initialized";
        emit(t);
      });
  }

  bool isActive() const override { return active_; }
  bool canLoadProducts() const override { return active_ && initialized_; }
  bool canMakePurchases() const override { return active_ && initialized_; }

  void loadProducts(const std::vector<std::string>& ids, std::function<void(const ProductsEvent&)> done) override {
    calls_.record({"store", "loadProducts", {{"ids", joined(ids)}}});
    ProductsEvent event;
    // Each id lands in exactly one of the two lists, in the order asked; an id from another
    // store's column counts as invalid.
    for (const auto& id : ids) {
      if (const Pack* p = find(id)) {
        // Short enough for the menu's one-line labels, with the price after it.
        const std::string what = std::to_string(p->lives) + " Lives + " + std::to_string(p->gold) + " Gold";
        event.products.push_back({id, "Pack of " + what + " (Lumora)", what, p->price});
      } else {
        event.invalidProducts.push_back(id);
      }
    }
    // The answer is worked out now and carried by copy, so only its delivery is delayed.
    later(kProductsMs, [done = std::move(done), event] {
      if (done) done(event);
    });
  }

  void purchase(const std::vector<std::string>& productList) override {
    calls_.record({"store", "purchase", {{"product", joined(productList)}, {"form", "list"}}});
    // Only a list of exactly one id passes. {"a", "b"} is refused as the product "a,b".
    if (store_ != "apple" || productList.size() != 1) return refuse(joined(productList), "invalid product list");
    start(productList.front());
  }

  void purchase(const std::string& productId) override {
    calls_.record({"store", "purchase", {{"product", productId}, {"form", "id"}}});
    if (store_ == "apple") return refuse(productId, "the App Store takes a list of product ids");
    start(productId);
  }

  // This only leaves a record: no event follows and owned_ stays as it is. On Google it is
  // consumePurchase() that frees a product to be bought again.
  void finishTransaction(const StoreTransaction& t) override {
    calls_.record({"store", "finishTransaction",
                   {{"product", t.productIdentifier}, {"state", t.state}, {"identifier", t.identifier}}});
  }

  void consumePurchase(const std::vector<std::string>& productIds) override {
    calls_.record({"store", "consumePurchase", {{"ids", joined(productIds)}}});
    if (store_ != "google") return;
    for (const auto& id : productIds) {
      // erase() returns 0 for an id that is not owned, so such an id, or the second of two equal
      // ones, brings no event. Ownership ends here at once, before the "consumed" event arrives.
      if (!owned_.erase(id)) continue;
      StoreTransaction t;
      t.state = "consumed";
      t.productIdentifier = id;
      later(kAnswerMs, [this, t] { emit(t); });
    }
  }

 private:
  // Looks only in the column of the current store. The result points into the constant table, so
  // it stays valid and must not be freed.
  const Pack* find(const std::string& id) const {
    for (const Pack& p : kPacks)
      if (id == (store_ == "google" ? p.google : store_ == "apple" ? p.apple : p.amazon)) return &p;
    return nullptr;
  }

  std::string storeLabel() const {
    return store_ == "google" ? "Google Play" : store_ == "apple" ? "App Store" : "Amazon Appstore";
  }

  // A request the store turns down at once, without a sheet.
  void refuse(const std::string& id, const std::string& why, const std::string& type = "unavailable") {
    StoreTransaction t;
    t.state = "failed";
    t.isError = true;
    t.errorType = type;
    t.errorString = why;
    t.productIdentifier = id;
    later(kAnswerMs, [this, t] { emit(t); });
  }

  void start(const std::string& id) {
    // The order of the checks decides which reason is reported: readiness first, then the
    // catalogue, then ownership. After the second one p is known not to be null.
    if (!canMakePurchases()) return refuse(id, "the store is not initialised");
    const Pack* p = find(id);
    if (!p) return refuse(id, "item unavailable", store_ == "google" ? "4" : "unavailable");
    // Google refuses a product that is still owned: it must be consumed before it is bought again.
    if (store_ == "google" && owned_.count(id)) return refuse(id, "item already owned", "7");
    AlertInfo sheet;
    sheet.title = "Sandbox Store";
    sheet.message = storeLabel() + "\nPack of " + std::to_string(p->lives) + " Lives & " + std::to_string(p->gold) +
                    " Gold\n" + p->price + "\nNo money is charged.";
    // The order must match Answer, because the 1-based button index is cast to it: Buy is 1, and
    // the two added below become 4 and 5.
    sheet.buttons = {"Buy", "Cancel", "Fail"};
    if (store_ != "apple") sheet.buttons.insert(sheet.buttons.end(), {"Already owned", "Pending"});
    alerts_.show(sheet, [w = std::weak_ptr<int>(life_), this, id](const AlertResult& r) {
      // The sheet can outlive the store, so this test must come before anything that touches this.
      if (w.expired()) return;
      // A dismissed sheet has index 0, which is no Answer, so it is turned into Cancel before the
      // cast is reached.
      const Answer a = r.action == "clicked" ? static_cast<Answer>(r.index) : Answer::Cancel;
      answer(id, a);
    });
  }

  void answer(const std::string& id, Answer a) {
    // Indexed by Answer, which starts at 1; the empty first entry fills place 0.
    static const char* names[] = {"", "buy", "cancel", "fail", "already owned", "pending"};
    calls_.record({"store", "sheet", {{"product", id}, {"answer", names[static_cast<int>(a)]}}});
    StoreTransaction t;
    t.productIdentifier = id;
    switch (a) {
      case Answer::Buy:
        // Owned from the answer on, not from the event, so asking again within those 200 ms is
        // already refused.
        if (store_ == "google") owned_.insert(id);
        // Returns here so that the shared emit at the end does not send a second event.
        return later(kAnswerMs, [this, t = purchased(id)] { emit(t); });
      case Answer::Cancel:
        t.state = "cancelled";
        t.errorString = "the purchase was cancelled";
        break;
      case Answer::Fail:
        t.state = "failed";
        t.errorType = "payment";
        t.errorString = "the payment was declined";
        break;
      case Answer::AlreadyOwned:
        // Google reports it as an error; Amazon as a failed transaction with the same code.
        if (store_ == "google") {
          // Recorded as owned so that consumePurchase() has something to consume and the product
          // can then be bought again.
          owned_.insert(id);
          return refuse(id, "item already owned", "7");
        }
        t.state = "failed";
        t.errorType = "7";
        t.errorString = "already purchased";
        break;
      case Answer::Pending:
        // A pending product counts as owned too, so it cannot be bought a second time while it
        // waits.
        if (store_ == "google") owned_.insert(id);
        t.state = "pending";
        // Both delays run from the answer: "pending" arrives after 200 ms and "purchased" after
        // 6000. The transaction is built now, so its date is that of the answer, not of the
        // settlement.
        later(kSettleMs, [this, settled = purchased(id)] {
          calls_.record({"store", "settled", {{"product", settled.productIdentifier}}});
          emit(settled);
        });
        break;
    }
    later(kAnswerMs, [this, t] { emit(t); });
  }

  // A bought product's transaction, with made-up but well-formed details of this store.
  StoreTransaction purchased(const std::string& id) {
    StoreTransaction t;
    t.state = "purchased";
    t.productIdentifier = id;
    const double now = clock_ ? clock_() : std::chrono::duration<double>(
                                               std::chrono::system_clock::now().time_since_epoch()).count();
    t.date = isoDate(now);
    // Seeded from the purchase count and the id instead of the time, so the same purchases in the
    // same order repeat their details with the same standard library. The count makes a second
    // purchase of one pack differ from the first.
    std::mt19937 rng(static_cast<unsigned>(++purchases_ * 7919 + std::hash<std::string>{}(id)));
    auto digits = [&rng](int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
      return s;
    };
    auto letters = [&rng](int n, const char* from) {
      const std::string set = from;
      std::string s;
      for (int i = 0; i < n; ++i) s += set[rng() % set.size()];
      return s;
    };
    auto bytes = [&rng](int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s += static_cast<char>(rng() % 256);
      return s;
    };
    if (store_ == "google") {
      t.identifier = "GPA." + digits(4) + "-" + digits(4) + "-" + digits(4) + "-" + digits(5);
      const std::string token = letters(24, "abcdefghijklmnopqrstuvwxyz") + ".AO-J1O" +
                                letters(60, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
      // The list of pairs becomes a JSON object. purchaseTime is in milliseconds: 1700000000.5
      // seconds gives 1700000000500.
      t.receipt = nlohmann::json{{"orderId", t.identifier},
                                 {"packageName", kPackageName},
                                 {"productId", id},
                                 {"purchaseTime", static_cast<long long>(now * 1000)},
                                 {"purchaseState", 0},
                                 {"purchaseToken", token},
                                 {"quantity", 1},
                                 {"acknowledged", false}}
                      .dump();
      // Random bytes, not computed from the receipt, so a real signature check would reject them.
      // 256 bytes are 85 groups of three and one left over, which gives 344 characters.
      t.signature = base64(bytes(256));
    } else if (store_ == "apple") {
      t.identifier = "2000000" + digits(9);
      // The random bytes follow the JSON before encoding, so the decoded receipt is not JSON as a
      // whole. The identifier has to be set first because it goes inside.
      t.receipt = base64(nlohmann::json{{"bundle_id", kPackageName},
                                        {"product_id", id},
                                        {"transaction_id", t.identifier},
                                        {"purchase_date", t.date},
                                        {"quantity", 1}}
                             .dump() +
                         bytes(48));
    } else {
      t.receipt = "q1YqVbJSyjH28DGPNDCtCC" +
                  letters(40, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") + ":1:11";
      // Here the receipt doubles as the identifier, so finishTransaction() records the whole
      // string.
      t.identifier = t.receipt;
    }
    return t;
  }

  void emit(const StoreTransaction& t) {
    // The event is logged even without a listener. The error is filled in only when isError is
    // set, and refuse() is the one place that sets it.
    calls_.record({"store", "event", {{"state", t.state}, {"product", t.productIdentifier},
                                      {"error", t.isError ? t.errorType : ""}}});
    if (listener_) listener_(StoreEvent{"storeTransaction", t});
  }

  // Runs fn after ms on the event thread, while this store still exists.
  void later(double ms, std::function<void()> fn) {
    // Holds a weak_ptr so that a waiting call does not keep life_ alive. There is no lock between
    // the test and fn(), so the store must be destroyed on the event thread.
    post_(ms, [w = std::weak_ptr<int>(life_), fn = std::move(fn)] {
      if (!w.expired()) fn();
    });
  }

  CallLog& calls_;
  Post post_;
  Alerts& alerts_;
  std::function<double()> clock_;
  std::string store_;
  std::function<void(const StoreEvent&)> listener_;
  bool active_ = false, initialized_ = false;
  std::set<std::string> owned_;  // Google: bought and not yet consumed
  int purchases_ = 0;
  // The number is never read. What counts is that it dies with the store, which makes the weak_ptr
  // copies expire.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace

std::unique_ptr<Store> newSandboxStore(const DesktopSetup& s, Platform& p) {
  // p.alerts must be set before this call, and p has to outlive the store, which keeps references
  // to its log and alerts.
  return std::make_unique<SandboxStore>(p.calls, s.post, *p.alerts);
}

}  // namespace platform

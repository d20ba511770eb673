#pragma once
// The in-app purchase services of the three stores (Google Play Billing, the Apple App Store, Amazon In-App
// Purchasing) behind one interface. Which of them answers is chosen by the name given to init.

#include <functional>
#include <string>
#include <vector>

namespace platform {

// A product as the store describes it.
struct StoreProduct {
  std::string productIdentifier;
  std::string title, description;
  std::string localizedPrice;  // the price as the player's store shows it, e.g. "$2.99"
};

// The answer to loadProducts.
struct ProductsEvent {
  std::vector<StoreProduct> products;
  std::vector<std::string> invalidProducts;  // ids the store does not know
};

// One transaction as the store reports it.
struct StoreTransaction {
  // "initialized", "purchased", "pending", "finished", "cancelled", "failed", "restored", "refunded", "consumed"
  std::string state;
  bool isError = false;
  std::string errorType, errorString;  // Google Play's "7": the product is already owned
  std::string productIdentifier;
  std::string receipt, identifier, date, signature;
};

// What the transaction listener receives.
struct StoreEvent {
  std::string name = "storeTransaction";
  StoreTransaction transaction;
};

class Store {
 public:
  virtual ~Store() = default;
  // Where the transaction dates are read from, in seconds since the epoch; the system clock until this is called.
  virtual void setClock(std::function<double()> epochSeconds) = 0;
  // Starts the service of store "google", "apple" or "amazon"; every transaction event goes to listener.
  virtual void init(const std::string& storeName, std::function<void(const StoreEvent&)> listener) = 0;
  virtual bool isActive() const = 0;
  virtual bool canLoadProducts() const = 0;
  virtual bool canMakePurchases() const = 0;
  // Asks for the products of the ids; done receives them once.
  virtual void loadProducts(const std::vector<std::string>& ids, std::function<void(const ProductsEvent&)> done) = 0;
  // Buys one product: the App Store takes a list holding the one id, the other stores the id itself.
  virtual void purchase(const std::vector<std::string>& productList) = 0;
  virtual void purchase(const std::string& productId) = 0;
  // Tells the store that the transaction has been delivered to the player.
  virtual void finishTransaction(const StoreTransaction& transaction) = 0;
  // Uses up owned products so that they can be bought again (Google Play only); each gives a "consumed" event.
  virtual void consumePurchase(const std::vector<std::string>& productIds) = 0;
};

}  // namespace platform

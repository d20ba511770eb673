#pragma once
// The store: the five packs of lives and gold, bought from the store the game was built for.

#include <string>
#include <vector>

#include "platform/store.h"

namespace lumora {

// Chooses the store of G.store and starts it with transactionCallback as its listener (not on the simulator).
void products_init();
// Loads the products of the Google Play and Amazon stores.
void products_load_android();
// Takes the store's descriptions and prices of the loaded products into the menu labels.
void productCallback(const platform::ProductsEvent& event);
// Starts the purchase of pack index (1 to 5).
void products_purchase(int index);
// The store's transaction listener.
void transactionCallback(const platform::StoreEvent& event);
// Consumes the given product ids, or all five when none are given.
void products_consume(const std::vector<std::string>& ids = {});
// Writes the log line of a failed or cancelled purchase.
void cancelTransaction(const std::string& id);
// Grants a purchased pack and reports the purchase.
void addPurchaseItem(const std::string& id);
// Registers this module's operations by name.
void registerStoreOps();

}  // namespace lumora

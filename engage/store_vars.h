#pragma once
// The fields of V that belong to the store.

#include <optional>
#include <string>

namespace platform {
class Store;
}

namespace lumora {

struct StoreVars {
  std::string currentPurchaseID;  // the id of the purchase under way
  // From the last purchased transaction, for the purchase report.
  std::string transactionReceipt, transactionIdentifier, transactionDate, transactionSignature;
  // Engine time of the last return to the title screen after a failed or cancelled purchase.
  std::optional<double> lastTimeDoneThis;
  // The store service in use and its name; absent until products_init has chosen one.
  platform::Store* storeService = nullptr;
  std::string storeServiceName;
};

// This run's fields of this kind: a part of V, rebuilt with it.
StoreVars& storeVars();

}  // namespace lumora

#pragma once
// Fields that the store keeps and the purchase report only reads: the details of the last transaction. Each
// reads as empty until the store declares it, so the two sides can land in either order.

#include <optional>
#include <string>

#include "app/game.h"

namespace lumora::peer {

template <class T>
std::string textOf(const T& value) {
  if constexpr (requires { value.has_value(); })
    return value.has_value() ? textOf(*value) : std::string();
  else
    return std::string(value);
}

// The store's details of the last transaction (V.transactionReceipt ...); empty when unset.
template <class Vs = Vars>
std::string transactionReceipt(const Vs& v = V()) {
  if constexpr (requires { v.transactionReceipt; }) return textOf(v.transactionReceipt);
  else return {};
}
template <class Vs = Vars>
std::string transactionIdentifier(const Vs& v = V()) {
  if constexpr (requires { v.transactionIdentifier; }) return textOf(v.transactionIdentifier);
  else return {};
}
template <class Vs = Vars>
std::string transactionDate(const Vs& v = V()) {
  if constexpr (requires { v.transactionDate; }) return textOf(v.transactionDate);
  else return {};
}
template <class Vs = Vars>
std::string transactionSignature(const Vs& v = V()) {
  if constexpr (requires { v.transactionSignature; }) return textOf(v.transactionSignature);
  else return {};
}

}  // namespace lumora::peer

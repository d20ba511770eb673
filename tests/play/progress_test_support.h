#pragma once
// Helpers for the tests of the screens after an answer: operations recorded by name, and a start-up that leads
// nowhere, so that no entry screen comes up over the screen under test.

#include <string>
#include <utility>
#include <vector>

#include "app/scheduler.h"

namespace lumora::testing {

// Replaces the named operations by recorders of their arguments.
struct Captured {
  std::vector<std::pair<std::string, Args>> calls;
  explicit Captured(std::initializer_list<const char*> names = {}) {
    for (const char* n : {"ageSelectionScreen", "disclaimerScreen", "titleScreen", "connectScreen"})
      registerOp(opWithArgs(n, [](const Args&) {}));
    for (const char* n : names) {
      std::string name = n;
      registerOp(opWithArgs(name, [this, name](const Args& a) { calls.emplace_back(name, a); }));
    }
  }
  std::vector<Args> of(const std::string& name) const {
    std::vector<Args> out;
    for (const auto& [n, a] : calls)
      if (n == name) out.push_back(a);
    return out;
  }
  // "name arg1 arg2" for every call, texts without quotes.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& [n, a] : calls) {
      std::string line = n;
      for (const auto& arg : a) line += " " + (arg.is_string() ? arg.get<std::string>() : arg.dump());
      out.push_back(line);
    }
    return out;
  }
};

}  // namespace lumora::testing

#pragma once
// A look over the display tree's bounds for what a person would see as broken: a text that leaves the screen at
// a side, or two texts drawn over each other.

#include <string>
#include <vector>

#include "engine/node.h"

namespace lumora::testing {

// The faults among the visible texts under root on a W x H screen, one line each. Texts wholly above or below
// the screen (slid away, scrolled off) are not looked at; boxes that only touch, or overlap by less than a
// quarter of the lower text's height (the spacing above and below letters), are not overlaps.
std::vector<std::string> textLayoutFaults(engine::Node& root, float W, float H);

}  // namespace lumora::testing

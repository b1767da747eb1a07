#pragma once

#include "editor/library/FlareElement.h"
#include "flare/QFFlareRecord.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace editortest {

/// A flare whose elements have the given type codes (type defaults), each
/// with its brightness set to 1 + its index / 10 so that they differ.
std::unique_ptr<QFFlareRecord> flareOfTypes(std::initializer_list<int> types);

/// A flare of `count` Glow Balls numbered through their brightness.
std::unique_ptr<QFFlareRecord> numberedFlare(int count);

/// Gives `record` a BGRA image of width × height whose bytes count up from
/// `seed`.
void giveImage(QFElementRecord& record, int width, int height, std::uint8_t seed = 1);

/// The pixel bytes of the record's image (empty without one).
std::vector<std::uint8_t> imageBytes(const QFElementRecord& record);

/// Every byte of the two records equal except the pixel pointers, and
/// their pixel bytes equal.
bool sameRecord(const QFElementRecord& a, const QFElementRecord& b);

/// The first `count` elements and the count equal as sameRecord says.
bool sameFlare(const QFFlareRecord& a, const QFFlareRecord& b);

/// The brightness values of the flare's elements, in order.
std::vector<float> brightnesses(const QFFlareRecord& flare);

} // namespace editortest

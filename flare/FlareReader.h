#pragma once

#include "flare/FlareDamage.h"
#include "flare/FlareStreams.h"
#include "flare/QFFlareRecord.h"

#include <cstddef>

/// Reads one flare in the flare binary format, replacing the record's
/// content. False, with the record untouched, for a bad header tag, a count
/// outside 0 to kMaxElements or data too short for them; false, holding the
/// elements read completely so far, when the element records are cut short.
/// A damaged or truncated chunk area ends the reading with true and keeps
/// everything read before it. The numeric values of every element read are
/// held to what the flare editor allows for its type (holdElementToBounds),
/// so that a small file cannot ask for more work than the editor's largest
/// flare. With a `report`, what could not be read is added to it (what the
/// record takes does not change).
bool readFlareFromStream(QFFlareRecord& flare, FlareStreamReader& in, FlareDamageReport* report = nullptr);

/// As readFlareFromStream, from memory. With `append` the elements are added
/// after the record's existing ones (up to kMaxElements; further elements of
/// the data are skipped) and the record's other elements are kept.
bool readFlareFromBuffer(QFFlareRecord& flare, FlareBufferReader& in, bool append,
                         FlareDamageReport* report = nullptr) noexcept;

/// Reads the flare held in `size` bytes at `data` (see readFlareFromBuffer).
bool readFlattenedFlare(QFFlareRecord& flare, const void* data, std::size_t size, bool append,
                        FlareDamageReport* report = nullptr) noexcept;

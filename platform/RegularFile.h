#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

/// Reads the whole of the regular file at `path` (a link is followed) into
/// `bytes`, when it holds at most `largest` bytes. A pipe, a device, a
/// socket or a folder is refused at once, before anything is read from it:
/// a pipe without a writer would be waited on for ever and a device such
/// as /dev/zero read until memory runs out. False, with `error` set to a
/// sentence naming the file ("cannot read PATH: WHY", "PATH is not a
/// regular file", "PATH is larger than 16 MB"), and `bytes` left as it
/// was, when it cannot be read whole.
bool readRegularFile(const std::string& path, std::uint64_t largest, std::vector<std::uint8_t>& bytes,
                     std::string& error);

} // namespace platform

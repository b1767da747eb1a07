/*
 * Turns a preset file or a block of bytes into either a complete flare or a problem with a reason.
 * The file overloads read the bytes under a size limit and pass them to readFlareBytes, which
 * accepts a flare only if the damage report is clear. Failures are built by refused, so a result
 * carries a flare or a problem, not both. Exceptions on the file path become problems as well.
 */
#include "editor/library/FlareFileReading.h"

#include "editor/library/EditorLog.h"
#include "editor/library/LibraryFiles.h"
#include "flare/FlareDamage.h"
#include "flare/FlareReader.h"

#include <exception>
#include <ostream>
#include <system_error>
#include <utility>

namespace ORV {

namespace {

FlareFileReading refused(FlareFileProblem::Kind kind, std::string reason)
{
    FlareFileReading reading;
    reading.problem = FlareFileProblem{kind, std::move(reason)};
    return reading;
}

/// Why a file could not be read, as a user reads it.
std::string unreadableReason(const std::error_code& error)
{
    if (error == std::errc::invalid_argument) {
        return "it is not a regular file";
    }
    if (error == std::errc::file_too_large) {
        // Shifting right by 20 turns bytes into megabytes: 512 << 20 bytes is shown as 512 MB.
        return "it is larger than a preset may be (" + std::to_string(kLargestPresetFile >> 20) + " MB)";
    }
    return error.message();
}

} // namespace

std::string describeProblem(const std::string& path, const FlareFileProblem& problem)
{
    switch (problem.kind) {
    case FlareFileProblem::Kind::Unreadable:
        return "cannot read " + path + ": " + problem.reason;
    case FlareFileProblem::Kind::NotAFlare:
        return path + " is not a flare preset";
    // Damaged leaves the switch for the final return, so the function has a result for every path
    // through it.
    case FlareFileProblem::Kind::Damaged:
        break;
    }
    return path + " is damaged: " + problem.reason;
}

FlareFileReading readFlareBytes(std::span<const std::uint8_t> bytes)
{
    SharedRef<QFFlareRecord> flare(new QFFlareRecord);
    FlareDamageReport damage;
    const bool read = readFlattenedFlare(*flare, bytes.data(), bytes.size(), false, &damage);
    // The damage report is consulted before the reader's return value, so a flare that was read in
    // part is still refused. The first kept entry decides between "not a flare" and "damaged";
    // this relies on a report that is not whole having at least one entry.
    if (!damage.whole()) {
        const bool notAFlare = damage.kept().front().kind == FlareDamageKind::NotAFlare;
        return refused(notAFlare ? FlareFileProblem::Kind::NotAFlare : FlareFileProblem::Kind::Damaged,
                       describeFlareDamage(damage));
    }
    if (!read) {
        // The reader reports every refusal; this only guards against one
        // that it would not.
        return refused(FlareFileProblem::Kind::Damaged, "it cannot be read as a flare");
    }
    FlareFileReading reading;
    reading.flare = flare;
    return reading;
}

FlareFileReading readFlareFile(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    return readFlareFile(path, bytes);
}

FlareFileReading readFlareFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    FlareFileReading reading;
    try {
        if (const std::error_code error = readRegularFile(path, kLargestPresetFile, bytes); error) {
            reading = refused(FlareFileProblem::Kind::Unreadable, unreadableReason(error));
        } else {
            reading = readFlareBytes(bytes);
        }
    } catch (const std::exception& error) {
        // The exception may come after the bytes were read, for instance while parsing them;
        // clearing keeps the promise that unreadable files leave `bytes` empty.
        bytes.clear();
        reading = refused(FlareFileProblem::Kind::Unreadable, error.what());
    }
    if (reading.problem) {
        editorLog("Flare").error() << "Error reading file " << path << std::endl;
    }
    return reading;
}

} // namespace ORV

#pragma once

#include <cstdint>

namespace App {

/// The toolkit's exception object, thrown by value.
class ExceptionInfo {
public:
    /// The one code in use: an allocation failed, or text was drawn without
    /// a loaded bitmap font.
    static constexpr std::int32_t kOutOfMemory = -108;

    explicit ExceptionInfo(std::int32_t code, void* detail = nullptr) noexcept
        : code(code), detail(detail)
    {
    }

    std::int32_t code;
    void* detail; ///< null in every throw of the system
};

/// Throws the out-of-memory exception (code -108).
[[noreturn]] inline void throwOutOfMemory()
{
    throw ExceptionInfo(ExceptionInfo::kOutOfMemory);
}

} // namespace App

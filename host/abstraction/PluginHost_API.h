#pragma once

#include <cstdint>

class PluginHost_AE_Impl;

/// The host-neutral view of one command's host: what the effect asks of
/// whichever host runs it.
class PluginHost_API {
public:
    virtual ~PluginHost_API() = default;

    /// The output world's width; -1 without an output world.
    virtual std::int32_t width() const noexcept = 0;
    /// The output world's height; -1 without an output world.
    virtual std::int32_t height() const noexcept = 0;
    /// The implementation itself, through which callers read the host's
    /// records.
    virtual PluginHost_AE_Impl& aeRecords() noexcept = 0;
};

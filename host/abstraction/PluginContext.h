#pragma once

/// The context of one custom-UI event, host-neutral. The effect keeps one
/// for the duration of an event and calls none of its operations; they give
/// toolkit code a place to ask the host about the event.
class PluginContext {
public:
    PluginContext() = default;
    PluginContext(const PluginContext&) = delete;
    PluginContext& operator=(const PluginContext&) = delete;

    /// Brackets drawing into the host's panel; nothing by default.
    virtual void beginDrawing() {}
    virtual void endDrawing() {}
    /// The event's time in seconds.
    virtual double eventTime() = 0;
    /// Asks the host to draw the event's area again.
    virtual void invalidate() = 0;
    /// The panel's scale in x and y; 1.0 by default.
    virtual double scaleX() { return 1.0; }
    virtual double scaleY() { return 1.0; }
    virtual ~PluginContext() = default;
};

#pragma once

namespace VY {

/// What an application object offers the toolkit around its windows. The
/// toolkit itself calls none of these; an application implements those it
/// needs.
class ApplicationDelegate {
public:
    ApplicationDelegate() = default;
    ApplicationDelegate(const ApplicationDelegate&) = delete;
    ApplicationDelegate& operator=(const ApplicationDelegate&) = delete;
    virtual ~ApplicationDelegate() = default;

    /// The application's windows exist and its loop is about to run.
    virtual void applicationDidStart() {}
    /// The loop has ended; the windows still exist.
    virtual void applicationWillQuit() {}
    /// One of the application's windows became the active window.
    virtual void applicationDidBecomeActive() {}
    /// None of the application's windows is active any more.
    virtual void applicationDidResignActive() {}
};

} // namespace VY

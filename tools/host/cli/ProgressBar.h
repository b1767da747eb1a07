#pragma once

#include <cstdint>
#include <string>

namespace hostcli {

/// A one-line progress bar on standard error while a command works, drawn
/// only when standard error is a terminal (a log or a pipe gets nothing).
class ProgressBar {
public:
    ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    /// Clears the line.
    ~ProgressBar();

    /// Shows `label` with `done` of `total` steps (redrawn only when the
    /// shown percentage changes).
    void update(const std::string& label, std::int64_t done, std::int64_t total);
    /// Shows `label` alone, for a step that reports no progress.
    void status(const std::string& label);
    /// Clears the line, so that the next message starts on a clean one.
    void clear();

private:
    void draw(const std::string& line);

    bool shown_;
    std::string label_;
    int percent_ = -1;
    bool drawn_ = false;
};

} // namespace hostcli

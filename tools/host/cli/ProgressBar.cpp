/*
 * Draws a single line on standard error and redraws it in place. The terminal test is made once,
 * in the constructor, and silences update and status for the object's life. The last label and
 * percentage are remembered to skip redraws that would change nothing.
 */
#include "tools/host/cli/ProgressBar.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace hostcli {

namespace {

constexpr int kBarWidth = 30;

} // namespace

ProgressBar::ProgressBar() : shown_(::isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar()
{
    clear();
}

void ProgressBar::update(const std::string& label, std::int64_t done, std::int64_t total)
{
    if (!shown_) {
        return;
    }
    // A total of 0 shows 0%. One step of 3 gives 33%, which fills 33 * 30 / 100 = 9 of the 30
    // cells.
    const int percent = total > 0 ? static_cast<int>(std::clamp<std::int64_t>(done * 100 / total, 0, 100)) : 0;
    if (percent == percent_ && label == label_) {
        return;
    }
    percent_ = percent;
    label_ = label;
    const int filled = percent * kBarWidth / 100;
    draw(label + " [" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " + std::to_string(percent) + "%");
}

void ProgressBar::status(const std::string& label)
{
    if (!shown_ || label == label_) {
        return;
    }
    label_ = label;
    // No real percentage is -1, so the next update redraws even with the same label.
    percent_ = -1;
    draw(label);
}

void ProgressBar::clear()
{
    if (drawn_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        drawn_ = false;
    }
    label_.clear();
    percent_ = -1;
}

void ProgressBar::draw(const std::string& line)
{
    // Back to the start of the line, the new text, the rest of the old
    // line cleared.
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

} // namespace hostcli

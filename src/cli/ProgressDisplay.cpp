/*
 * Draws the permutation progress line. Update builds the text with Line and writes it after a
 * carriage return, so the terminal overwrites the previous line, padding with spaces when the new
 * text is shorter. One mutex guards the drawing state (time of the last draw, whether anything is
 * drawn, the last length), so worker threads may report at once. Finish ends the line with a
 * newline and resets that state.
 */
#include "cli/ProgressDisplay.h"

#include "analyses/RunTime.h"

#include <cstdio>
#include <optional>

namespace tolmara::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;

// "1:05" or "1:02:05", as terminals show times.
std::string ClockText(double seconds) {
    // Rounds to the nearest second: 65.4 gives 65, shown as "1:05", and 3725 gives "1:02:05".
    const long long whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

} // namespace

ProgressDisplay::ProgressDisplay(std::ostream& terminal)
    : terminal_(terminal), start_(Clock::now()) {}

std::string ProgressDisplay::Line(int done, int total, Clock::time_point now) const {
    // A total of 0 counts as finished, which draws a full bar without dividing by zero.
    const double share = total > 0 ? static_cast<double>(done) / total : 1.0;
    // 15 of 60 gives a share of 0.25, so 7 '#' and 23 '.', since the product is truncated.
    const int filled = static_cast<int>(share * kBarWidth);
    std::string line = "permutations " + std::to_string(done) + "/" + std::to_string(total) + " [" +
                       std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]";

    const double seconds = std::chrono::duration<double>(now - start_).count();
    // The rate and times appear only once a permutation has finished and some time has passed.
    if (done > 0 && seconds > 0) {
        const double rate = done / seconds;
        char rateText[32];
        std::snprintf(rateText, sizeof rateText, " %.0f/s", rate);
        line += rateText;
        if (done >= total) {
            line += "  " + ClockText(seconds) + " in all";
        } else if (const std::optional<double> remaining = RemainingSeconds(seconds, done, total)) {
            line += "  " + ClockText(*remaining) + " left";
        }
    }
    return line;
}

void ProgressDisplay::Update(int done, int total) {
    const std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    const bool last = done >= total;
    // A redraw within 100 ms of the last one is skipped. The first drawing and the final call with
    // done >= total are never skipped, so the end state always shows.
    if (drawn_ && !last && now - lastDraw_ < kRedrawInterval)
        return;

    std::string line = Line(done, total, now);
    const std::size_t length = line.size();
    // Blank out what is left of a longer previous line.
    if (length < lastLength_)
        line += std::string(lastLength_ - length, ' ');
    terminal_ << '\r' << line << std::flush;
    // The unpadded length is kept, so the next line pads exactly over what this one wrote.
    lastLength_ = length;
    lastDraw_ = now;
    drawn_ = true;
}

void ProgressDisplay::Finish() {
    const std::lock_guard lock(mutex_);
    if (drawn_)
        terminal_ << '\n' << std::flush;
    drawn_ = false;
    lastLength_ = 0;
}

} // namespace tolmara::cli

#pragma once
// The progress line tolmara-cli draws on a terminal during the permutation
// test: permutations done, a bar, the rate and the time left, redrawn in
// place with a carriage return at most ten times a second. Update may be
// called from worker threads; calls are serialised here.

#include <chrono>
#include <mutex>
#include <ostream>
#include <string>

namespace tolmara::cli {

class ProgressDisplay {
  public:
    explicit ProgressDisplay(std::ostream& terminal);

    // done of total permutations finished. The last one is always drawn.
    void Update(int done, int total);

    // Ends the progress line so that later messages start on a line of
    // their own. Does nothing when nothing was drawn.
    void Finish();

  private:
    using Clock = std::chrono::steady_clock;

    std::string Line(int done, int total, Clock::time_point now) const;

    std::ostream& terminal_;
    std::mutex mutex_;
    Clock::time_point start_;
    Clock::time_point lastDraw_;
    bool drawn_ = false;
    std::size_t lastLength_ = 0;
};

} // namespace tolmara::cli

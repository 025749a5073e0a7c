#pragma once
// What the ranks of tolmara-mpi tell rank 0 at the end of their shard: an
// exit status and a text (the partial result, or the error message).

#include <string>
#include <vector>

namespace tolmara::mpi {

struct RankReport {
    int status = 0;
    std::string text;
};

// Collective: every rank sends its report; rank 0 receives all of them, in
// rank order (the other ranks receive nothing). Throws std::length_error
// when a text is too long for one MPI message.
std::vector<RankReport> GatherAtRankZero(const RankReport& mine);

// Collective: rank 0's value on every rank.
int ShareFromRankZero(int value);
unsigned long long ShareFromRankZero(unsigned long long value);

} // namespace tolmara::mpi

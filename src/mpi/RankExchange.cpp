/*
 * Collects every rank's report at rank 0 in two collective steps: a gather of a fixed two-int head
 * per rank (status, text length), then a variable-length gather of all texts into one buffer that
 * rank 0 cuts back into reports. Each function is collective, so every rank must call them in the
 * same order.
 */
#include "mpi/RankExchange.h"

#include <mpi.h>

#include <climits>
#include <stdexcept>

namespace tolmara::mpi {

std::vector<RankReport> GatherAtRankZero(const RankReport& mine) {
    int rank = 0;
    int size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    if (mine.text.size() > static_cast<std::size_t>(INT_MAX))
        throw std::length_error("a partial result of more than 2 GiB cannot be sent");

    // The length travels in the head so rank 0 can size the receive buffer and offsets before any
    // text is sent.
    int sent[2] = {mine.status, static_cast<int>(mine.text.size())};
    std::vector<int> heads(rank == 0 ? 2 * static_cast<std::size_t>(size) : 0);
    MPI_Gather(sent, 2, MPI_INT, heads.data(), 2, MPI_INT, 0, MPI_COMM_WORLD);

    std::vector<int> lengths;
    std::vector<int> offsets;
    std::string all;
    if (rank == 0) {
        // The running total is kept in long long so an overflow past INT_MAX is caught before it
        // reaches the int offsets MPI needs; lengths 5, 0 and 7 give offsets 0, 5 and 5 and a
        // total of 12.
        long long total = 0;
        for (int r = 0; r < size; ++r) {
            lengths.push_back(heads[2 * r + 1]);
            offsets.push_back(static_cast<int>(total));
            total += heads[2 * r + 1];
            if (total > INT_MAX)
                throw std::length_error("the partial results of all ranks exceed 2 GiB");
        }
        all.resize(static_cast<std::size_t>(total));
    }
    // On other ranks the receive arguments are empty; MPI reads them only at the root.
    MPI_Gatherv(mine.text.data(), sent[1], MPI_CHAR, all.data(), lengths.data(), offsets.data(),
                MPI_CHAR, 0, MPI_COMM_WORLD);

    std::vector<RankReport> reports;
    if (rank == 0) {
        for (int r = 0; r < size; ++r) {
            reports.push_back({heads[2 * r], all.substr(static_cast<std::size_t>(offsets[r]),
                                                        static_cast<std::size_t>(lengths[r]))});
        }
    }
    return reports;
}

int ShareFromRankZero(int value) {
    MPI_Bcast(&value, 1, MPI_INT, 0, MPI_COMM_WORLD);
    return value;
}

unsigned long long ShareFromRankZero(unsigned long long value) {
    MPI_Bcast(&value, 1, MPI_UNSIGNED_LONG_LONG, 0, MPI_COMM_WORLD);
    return value;
}

} // namespace tolmara::mpi

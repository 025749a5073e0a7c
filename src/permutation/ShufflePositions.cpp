#include "permutation/ShufflePositions.h"

#include <numeric>
#include <utility>

namespace tolmara {

void ShufflePositions(std::vector<std::uint32_t>& order, std::size_t n, PermutationStream& stream) {
    order.resize(n);
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    for (std::size_t i = n; i > 1; --i) {
        const std::size_t j = stream.Below(i);
        std::swap(order[i - 1], order[j]);
    }
}

std::vector<std::uint32_t> PermutationOfRun(std::uint64_t runSeed, std::uint64_t p, std::size_t n) {
    PermutationStream stream(runSeed, p);
    std::vector<std::uint32_t> order;
    ShufflePositions(order, n, stream);
    return order;
}

} // namespace tolmara

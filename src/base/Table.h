/*
 * Stores rows by cols values of T in one vector, cell (r, c) at index r * cols + c; in a 2 by 3
 * table, cell (1, 2) is index 5.
 */
#pragma once
// A dense row-major table.

#include <cstddef>
#include <vector>

namespace tolmara {

template <class T> struct Table {
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::vector<T> cells;

    Table() = default;
    Table(std::size_t r, std::size_t c, T fill = T{}) : rows(r), cols(c), cells(r * c, fill) {}
    T& operator()(std::size_t r, std::size_t c) { return cells[r * cols + c]; }
    const T& operator()(std::size_t r, std::size_t c) const { return cells[r * cols + c]; }
    const T* row(std::size_t r) const { return cells.data() + r * cols; }
};

} // namespace tolmara

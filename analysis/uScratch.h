#pragma once

// Series-long vectors of doubles kept for the thread's next use. The analysis of a long record
// builds running sums of one series after another; fresh pages for each (faulted in and zeroed
// by the system) cost more than the sums written into them.

#include <cstddef>
#include <vector>

// At most this many vectors are kept per thread, each of at least ShortestKept values.
inline constexpr std::size_t KeptVectors = 8;
inline constexpr std::size_t ShortestKept = 4096;

// An empty vector with room for at least `capacity` values: a kept one where one is large enough.
std::vector<double> BorrowVector(std::size_t capacity);

// Keeps `vector`'s storage for a later BorrowVector (the largest KeptVectors are kept); leaves
// `vector` empty.
void ReturnVector(std::vector<double>& vector);

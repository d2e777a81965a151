/*
 * Keeps spare double vectors in a per-thread list: BorrowVector takes the smallest kept vector
 * that is large enough, or reserves a new one, and ReturnVector clears a vector and keeps it,
 * evicting the smallest kept one once KeptVectors are held.
 */
#include "analysis/uScratch.h"

#include <algorithm>
#include <utility>

namespace {

std::vector<std::vector<double>>& kept()
{
    thread_local std::vector<std::vector<double>> vectors;
    return vectors;
}

} // namespace

std::vector<double> BorrowVector(std::size_t capacity)
{
    auto& vectors = kept();
    auto best = vectors.end();
    for (auto it = vectors.begin(); it != vectors.end(); ++it) {
        // Smallest sufficient capacity wins, so larger vectors stay for larger requests.
        if (it->capacity() >= capacity &&
            (best == vectors.end() || it->capacity() < best->capacity()))
            best = it;
    }
    std::vector<double> vector;
    if (best != vectors.end()) {
        vector = std::move(*best);
        vectors.erase(best);
    } else {
        vector.reserve(capacity);
    }
    return vector;
}

void ReturnVector(std::vector<double>& vector)
{
    std::vector<double> returned = std::move(vector);
    // A moved-from vector's state is unspecified, so it is set empty.
    vector = {};
    if (returned.capacity() < ShortestKept)
        return;
    returned.clear();
    auto& vectors = kept();
    if (vectors.size() < KeptVectors) {
        vectors.push_back(std::move(returned));
        return;
    }
    const auto smallest =
        std::min_element(vectors.begin(), vectors.end(),
                         [](const auto& a, const auto& b) { return a.capacity() < b.capacity(); });
    // When every kept vector is at least as large, the returned one is freed.
    if (smallest->capacity() < returned.capacity())
        *smallest = std::move(returned);
}

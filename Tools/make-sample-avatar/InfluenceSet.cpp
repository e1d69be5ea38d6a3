/*
 * Sums bone weights per bone, then keeps the four largest and rescales them to a total of 1.
 * Merging repeated bones while adding matters, since a duplicate would otherwise take up a second
 * slot in Finish.
 */
#include "Influences.h"

#include <algorithm>

namespace SampleAvatar {

void InfluenceSet::Add(int bone, float weight) {
    if (weight <= 0.0f) return;
    for (auto& entry : entries_) {
        if (entry.first == bone) {
            entry.second += weight;
            return;
        }
    }
    entries_.emplace_back(bone, weight);
}

void InfluenceSet::Add(const Influences& influences, float scale) {
    for (size_t i = 0; i < 4; ++i) Add(influences.bones[i], influences.weights[static_cast<int>(i)] * scale);
}

Influences InfluenceSet::Finish() const {
    auto sorted = entries_;
    // Ties are broken by bone id so the result never depends on insertion order.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    if (sorted.size() > 4) sorted.resize(4);
    Influences out;
    float total = 0.0f;
    for (const auto& entry : sorted) total += entry.second;
    // With nothing collected, the default stands: full weight on bone 0.
    if (sorted.empty() || total <= 0.0f) return out;
    for (size_t i = 0; i < sorted.size(); ++i) {
        out.bones[i] = sorted[i].first;
        // Dividing by the kept total makes up for dropped bones: weights 4, 3, 2, 1, 1 keep the
        // first four and become 0.4, 0.3, 0.2, 0.1.
        out.weights[static_cast<int>(i)] = sorted[i].second / total;
    }
    return out;
}

} // namespace SampleAvatar

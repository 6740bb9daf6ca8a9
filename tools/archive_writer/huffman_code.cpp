#include "tools/archive_writer/huffman_code.h"

#include <algorithm>
#include <numeric>

namespace writer {

namespace {

// A leaf (symbol >= 0) or a package of two items of the level below.
struct MergeNode {
    uint64_t weight;
    int32_t symbol;
    int32_t left;
    int32_t right;
};

void CountLeaves(const std::vector<MergeNode>& nodes, int32_t index, std::vector<uint8_t>& lengths,
                 std::vector<int32_t>& stack)
{
    // Packages nest at most maxLength deep, so the explicit stack stays small; the caller's is
    // reused so that no item pays for an allocation.
    stack.assign(1, index);
    while (!stack.empty()) {
        const MergeNode& node = nodes[static_cast<size_t>(stack.back())];
        stack.pop_back();
        if (node.symbol >= 0) {
            lengths[static_cast<size_t>(node.symbol)]++;
        } else {
            stack.push_back(node.left);
            stack.push_back(node.right);
        }
    }
}

}  // namespace

std::vector<uint8_t> LimitedCodeLengths(const std::vector<uint32_t>& frequencies, uint32_t maxLength)
{
    std::vector<uint8_t> lengths(frequencies.size(), 0);
    // Every round adds fewer packages than there are leaves: room for all of them at once spares
    // the growth of the vectors.
    std::vector<MergeNode> nodes;
    nodes.reserve(frequencies.size() * maxLength);
    std::vector<int32_t> leaves;
    leaves.reserve(frequencies.size());
    for (size_t i = 0; i < frequencies.size(); i++) {
        if (frequencies[i] != 0) {
            leaves.push_back(static_cast<int32_t>(nodes.size()));
            nodes.push_back({frequencies[i], static_cast<int32_t>(i), -1, -1});
        }
    }
    if (leaves.size() <= 1) {
        for (int32_t leaf : leaves)
            lengths[static_cast<size_t>(nodes[static_cast<size_t>(leaf)].symbol)] = 1;
        return lengths;
    }
    // Ties broken by symbol value keep the result independent of the sort's stability.
    std::sort(leaves.begin(), leaves.end(), [&](int32_t a, int32_t b) {
        const MergeNode& x = nodes[static_cast<size_t>(a)];
        const MergeNode& y = nodes[static_cast<size_t>(b)];
        return x.weight != y.weight ? x.weight < y.weight : x.symbol < y.symbol;
    });

    // Level by level from the deepest: pair up the items of the level below into packages and
    // merge them with the leaves. After maxLength - 1 rounds the first 2n - 2 items of the list
    // hold each symbol once per unit of its code length.
    std::vector<int32_t> level = leaves, packages, merged;
    packages.reserve(leaves.size());
    merged.reserve(2 * leaves.size());
    for (uint32_t round = 1; round < maxLength; round++) {
        packages.clear();
        for (size_t i = 0; i + 1 < level.size(); i += 2) {
            const uint64_t weight =
                nodes[static_cast<size_t>(level[i])].weight + nodes[static_cast<size_t>(level[i + 1])].weight;
            packages.push_back(static_cast<int32_t>(nodes.size()));
            nodes.push_back({weight, -1, level[i], level[i + 1]});
        }
        merged.clear();
        size_t a = 0, b = 0;
        while (a < leaves.size() || b < packages.size()) {
            // A leaf goes before a package of equal weight: shorter codes for the real symbols.
            if (b >= packages.size() || (a < leaves.size() && nodes[static_cast<size_t>(leaves[a])].weight <=
                                                                   nodes[static_cast<size_t>(packages[b])].weight))
                merged.push_back(leaves[a++]);
            else
                merged.push_back(packages[b++]);
        }
        level.swap(merged);
    }
    const size_t take = 2 * leaves.size() - 2;
    std::vector<int32_t> stack;
    for (size_t i = 0; i < take && i < level.size(); i++)
        CountLeaves(nodes, level[i], lengths, stack);
    return lengths;
}

std::vector<uint16_t> CanonicalCodes(const std::vector<uint8_t>& lengths)
{
    uint32_t count[17] = {};
    for (uint8_t length : lengths)
        count[length]++;
    count[0] = 0;
    uint32_t next[17] = {};
    uint32_t code = 0;
    for (uint32_t length = 1; length <= 16; length++) {
        code = (code + count[length - 1]) << 1;
        next[length] = code;
    }
    std::vector<uint16_t> codes(lengths.size(), 0);
    for (size_t i = 0; i < lengths.size(); i++) {
        if (lengths[i] != 0)
            codes[i] = static_cast<uint16_t>(next[lengths[i]]++);
    }
    return codes;
}

uint64_t KraftSum(const std::vector<uint8_t>& lengths, uint32_t maxLength)
{
    uint64_t sum = 0;
    for (uint8_t length : lengths) {
        if (length != 0 && length <= maxLength)
            sum += uint64_t{1} << (maxLength - length);
    }
    return sum;
}

}  // namespace writer

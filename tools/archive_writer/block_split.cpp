#include "tools/archive_writer/block_split.h"

namespace writer {

namespace {

// Entry ends weighed as places to cut one part, at most.
constexpr size_t MAX_SPLIT_POINTS = 16;

struct Splitter {
    std::span<const Token> tokens;
    const std::vector<size_t>& entryEnds;
    size_t leastPart;
    CodeLengths code;   // what the reader holds where the next part starts
    bool headerDue;
    BlockSplit split;

    // Cuts [begin, end) in two where that costs less than one block, and each half again.
    void Part(size_t begin, size_t end)
    {
        const BlockCodeChoice whole = ChooseBlockCode(tokens.subspan(begin, end - begin), code, headerDue);
        std::vector<size_t> points;
        if (end - begin >= 2 * leastPart) {
            points.push_back(begin + (end - begin) / 2);
            for (const size_t entryEnd : entryEnds) {
                if (entryEnd >= begin + leastPart && entryEnd + leastPart <= end)
                    points.push_back(entryEnd);
            }
        }
        // A block of many small entries has many ends: weigh an even spread of them.
        const size_t step = points.size() > MAX_SPLIT_POINTS ? points.size() / MAX_SPLIT_POINTS + 1 : 1;
        uint64_t bestBits = whole.bits;
        size_t bestPoint = 0;
        for (size_t i = 0; i < points.size(); i += step) {
            const size_t point = points[i];
            const BlockCodeChoice first = ChooseBlockCode(tokens.subspan(begin, point - begin), code, headerDue);
            const BlockCodeChoice second = ChooseBlockCode(tokens.subspan(point, end - point), first.lengths, false);
            if (first.bits + second.bits < bestBits) {
                bestBits = first.bits + second.bits;
                bestPoint = point;
            }
        }
        if (bestPoint == 0) {
            split.starts.push_back(begin);
            split.codes.push_back(whole.lengths);
            split.bits += whole.bits;
            code = whole.lengths;
            headerDue = false;   // the part sent its header, if one was due
            return;
        }
        Part(begin, bestPoint);
        Part(bestPoint, end);
    }
};

}  // namespace

BlockSplit SplitBlock(std::span<const Token> tokens, const std::vector<size_t>& entryEnds, size_t leastPart,
                      const CodeLengths& current, bool headerDue)
{
    Splitter splitter{tokens, entryEnds, leastPart, current, headerDue, {}};
    splitter.Part(0, tokens.size());
    return splitter.split;
}

uint64_t SplitBits(std::span<const Token> tokens, const std::vector<size_t>& starts, const CodeLengths& current,
                   bool headerDue)
{
    CodeLengths code = current;
    uint64_t bits = 0;
    for (size_t k = 0; k < starts.size(); k++) {
        const size_t end = k + 1 < starts.size() ? starts[k + 1] : tokens.size();
        const BlockCodeChoice choice = ChooseBlockCode(tokens.subspan(starts[k], end - starts[k]), code, headerDue);
        bits += choice.bits;
        code = choice.lengths;
        headerDue = false;
    }
    return bits;
}

}  // namespace writer

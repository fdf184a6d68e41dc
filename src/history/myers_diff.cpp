#include "history/myers_diff.h"

#include <algorithm>
#include <climits>

// Myers' O(ND) difference algorithm in linear space: find the middle snake of
// the box, split the box there and solve both halves. Lines that occur nowhere
// in the other sequence can never be paired, so they are marked first and left
// out of the search; that keeps the search to the lines that can match, which
// is what makes a wholly rewritten file cheap.
//
// Where the shortest script is costly to find (many equal lines, or the same
// lines in another order), the search is cut short as git's xdiff does: once a
// middle-snake search has gone past a cost that grows with the square root of
// the input, it splits at the furthest-reaching diagonal instead. The cut is
// held back until the searches have spent a work allowance linear in the input,
// so that ordinary edits still get a shortest script and only inputs whose
// exact search is costly settle for a short one.

namespace {

struct Box {
    int xoff, xlim, yoff, ylim;
    bool minimal;  // the cut-off does not apply inside this box
};

struct Split {
    int x, y;
    bool lo_minimal, hi_minimal;
};

class MiddleSnakeSearch {
public:
    MiddleSnakeSearch(const std::vector<int> &a, const std::vector<int> &b, int cost_limit, long long allowance)
        : a_(a), b_(b), cost_limit_(cost_limit), allowance_(allowance), forward_(a.size() + b.size() + 3),
          backward_(a.size() + b.size() + 3), diagonal_offset_(static_cast<int>(b.size()) + 1)
    {
    }

    // The box must be trimmed: neither empty on a side nor starting or ending
    // with a matching pair.
    Split split(const Box &box)
    {
        // Locals throughout: the stores into the diagonal arrays could alias
        // the members, which would reload them at every step.
        const int *const a = a_.data();
        const int *const b = b_.data();
        const int xoff = box.xoff, xlim = box.xlim, yoff = box.yoff, ylim = box.ylim;
        int *fd = forward_.data() + diagonal_offset_;
        int *bd = backward_.data() + diagonal_offset_;
        const int dmin = xoff - ylim, dmax = xlim - yoff;
        const int fmid = xoff - yoff, bmid = xlim - ylim;
        int fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
        const bool odd = ((fmid - bmid) & 1) != 0;
        const bool may_cut = !box.minimal;
        long long spent = spent_;
        fd[fmid] = xoff;
        bd[bmid] = xlim;
        for (int cost = 1;; ++cost) {
            // One more step forward on every diagonal in reach.
            if (fmin > dmin)
                fd[--fmin - 1] = -1;
            else
                ++fmin;
            if (fmax < dmax)
                fd[++fmax + 1] = -1;
            else
                --fmax;
            spent += (fmax - fmin) / 2 + 1;
            for (int d = fmax; d >= fmin; d -= 2) {
                const int low = fd[d - 1], high = fd[d + 1];
                int x = low >= high ? low + 1 : high;
                int y = x - d;
                const int start = x;
                while (x < xlim && y < ylim && a[x] == b[y])
                    ++x, ++y;
                spent += x - start;
                fd[d] = x;
                if (odd && bmin <= d && d <= bmax && bd[d] <= x) {
                    spent_ = spent;
                    return {x, y, true, true};
                }
            }
            // And one more step backward.
            if (bmin > dmin)
                bd[--bmin - 1] = INT_MAX;
            else
                ++bmin;
            if (bmax < dmax)
                bd[++bmax + 1] = INT_MAX;
            else
                --bmax;
            spent += (bmax - bmin) / 2 + 1;
            for (int d = bmax; d >= bmin; d -= 2) {
                const int low = bd[d - 1], high = bd[d + 1];
                int x = low < high ? low : high - 1;
                int y = x - d;
                const int start = x;
                while (xoff < x && yoff < y && a[x - 1] == b[y - 1])
                    --x, --y;
                spent += start - x;
                bd[d] = x;
                if (!odd && fmin <= d && d <= fmax && x <= fd[d]) {
                    spent_ = spent;
                    return {x, y, true, true};
                }
            }
            if (may_cut && cost >= cost_limit_ && spent > allowance_) {
                spent_ = spent;
                return furthest_reach(box, fmin, fmax, bmin, bmax);
            }
        }
    }

private:
    // Past the cut-off: split at the point either search has pushed furthest
    // into the box. The part behind it was searched fully, so it is solved
    // minimally; the rest is not.
    Split furthest_reach(const Box &box, int fmin, int fmax, int bmin, int bmax) const
    {
        const int *fd = forward_.data() + diagonal_offset_;
        const int *bd = backward_.data() + diagonal_offset_;
        long long forward_best = -1;
        int forward_x = 0;
        for (int d = fmax; d >= fmin; d -= 2) {
            int x = std::min(fd[d], box.xlim);
            int y = x - d;
            if (box.ylim < y)
                x = box.ylim + d, y = box.ylim;
            if (forward_best < static_cast<long long>(x) + y)
                forward_best = static_cast<long long>(x) + y, forward_x = x;
        }
        long long backward_best = LLONG_MAX;
        int backward_x = 0;
        for (int d = bmax; d >= bmin; d -= 2) {
            int x = std::max(box.xoff, bd[d]);
            int y = x - d;
            if (y < box.yoff)
                x = box.yoff + d, y = box.yoff;
            if (static_cast<long long>(x) + y < backward_best)
                backward_best = static_cast<long long>(x) + y, backward_x = x;
        }
        const long long box_end = static_cast<long long>(box.xlim) + box.ylim;
        const long long box_start = static_cast<long long>(box.xoff) + box.yoff;
        if (box_end - backward_best < forward_best - box_start)
            return {forward_x, static_cast<int>(forward_best - forward_x), true, false};
        return {backward_x, static_cast<int>(backward_best - backward_x), false, true};
    }

    const std::vector<int> &a_;
    const std::vector<int> &b_;
    const int cost_limit_;
    const long long allowance_;            // work that all searches together may spend before the cut applies
    long long spent_ = 0;                  // diagonals tried and snake steps taken so far
    std::vector<int> forward_, backward_;  // furthest x per diagonal x - y
    const int diagonal_offset_;
};

// The cut-off grows with the square root of the input and is never below 256,
// as in xdiff.
int default_cost_limit(std::size_t size)
{
    int limit = 1;
    for (std::size_t diagonals = size + 3; diagonals != 0; diagonals >>= 2)
        limit <<= 1;
    return std::max(256, limit);
}

// What the exact search may spend before the cut-off applies: sixteen steps
// per line and a few milliseconds more.
long long default_allowance(std::size_t size) { return 16 * static_cast<long long>(size) + (1 << 20); }

// Marks the unpaired lines of a and b; an explicit stack keeps deep splits of
// large inputs off the call stack.
void compare(const std::vector<int> &a, const std::vector<int> &b, int cost_limit, long long allowance,
             std::vector<char> &a_changed, std::vector<char> &b_changed)
{
    MiddleSnakeSearch search(a, b, cost_limit, allowance);
    std::vector<Box> pending{{0, static_cast<int>(a.size()), 0, static_cast<int>(b.size()), false}};
    while (!pending.empty()) {
        Box box = pending.back();
        pending.pop_back();
        while (box.xoff < box.xlim && box.yoff < box.ylim && a[box.xoff] == b[box.yoff])
            ++box.xoff, ++box.yoff;
        while (box.xoff < box.xlim && box.yoff < box.ylim && a[box.xlim - 1] == b[box.ylim - 1])
            --box.xlim, --box.ylim;
        if (box.xoff == box.xlim) {
            std::fill(b_changed.begin() + box.yoff, b_changed.begin() + box.ylim, 1);
        } else if (box.yoff == box.ylim) {
            std::fill(a_changed.begin() + box.xoff, a_changed.begin() + box.xlim, 1);
        } else {
            const Split split = search.split(box);
            pending.push_back({split.x, box.xlim, split.y, box.ylim, split.hi_minimal});
            pending.push_back({box.xoff, split.x, box.yoff, split.y, split.lo_minimal});
        }
    }
}

// The lines of one side that also occur on the other, with their positions.
void keep_matchable(const std::vector<int> &side, const std::vector<int> &other_count, std::vector<int> &kept,
                    std::vector<int> &position, std::vector<char> &changed)
{
    for (std::size_t i = 0; i < side.size(); ++i) {
        if (other_count[side[i]] == 0) {
            changed[i] = 1;
        } else {
            kept.push_back(side[i]);
            position.push_back(static_cast<int>(i));
        }
    }
}

}  // namespace

LineChanges diff_line_ids(const std::vector<int> &first, const std::vector<int> &second, int cost_limit)
{
    LineChanges changes{std::vector<char>(first.size(), 0), std::vector<char>(second.size(), 0)};
    int id_count = 0;
    for (int id : first)
        id_count = std::max(id_count, id + 1);
    for (int id : second)
        id_count = std::max(id_count, id + 1);
    std::vector<int> first_count(id_count, 0), second_count(id_count, 0);
    for (int id : first)
        ++first_count[id];
    for (int id : second)
        ++second_count[id];

    std::vector<int> a, b, a_position, b_position;
    keep_matchable(first, second_count, a, a_position, changes.removed);
    keep_matchable(second, first_count, b, b_position, changes.added);

    std::vector<char> a_changed(a.size(), 0), b_changed(b.size(), 0);
    if (cost_limit > 0)
        compare(a, b, cost_limit, 0, a_changed, b_changed);
    else
        compare(a, b, default_cost_limit(a.size() + b.size()), default_allowance(a.size() + b.size()), a_changed,
                b_changed);
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a_changed[i])
            changes.removed[a_position[i]] = 1;
    for (std::size_t j = 0; j < b.size(); ++j)
        if (b_changed[j])
            changes.added[b_position[j]] = 1;
    return changes;
}

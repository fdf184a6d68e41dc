#pragma once

#include <vector>

// Which lines an edit script between two sequences of line ids removes from the
// first and adds to the second; the lines left unmarked pair up in order and
// have equal ids. The script is a shortest one unless finding it costs more
// than the cut-off, past which the search settles for a short one so that
// large inputs with many equal lines or moved lines still finish in time.
struct LineChanges {
    std::vector<char> removed;  // one flag per line of the first sequence
    std::vector<char> added;    // one flag per line of the second sequence
};

// Ids are small non-negative numbers (as given by interning the lines).
// cost_limit 0 picks the cut-off from the input size and lets the exact search
// spend a work allowance first; a given cost_limit applies at once, so tests
// reach the cut-off on small inputs.
LineChanges diff_line_ids(const std::vector<int> &first, const std::vector<int> &second, int cost_limit = 0);

#pragma once
// The order in which a person meets a dialog's controls: the order Tab moves
// the focus through them, which is the order lists of boxes follow.
#include <span>
#include <vector>

class CDialog;

// `ids` sorted by their controls' places in the focus chain of `dialog`'s
// window; ids without a control keep their order after the others.
std::vector<int> InTabOrder(const CDialog& dialog, std::span<const int> ids);

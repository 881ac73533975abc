#include "params/TabOrder.h"

#include "platform/qt/Dialog.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

std::vector<int> InTabOrder(const CDialog& dialog, std::span<const int> ids)
{
    std::unordered_map<const QWidget*, int> place;
    int n = 0;
    // The chain is a ring through the whole window: from the dialog (or the
    // page) round to it again meets every control once.
    const QWidget* start = &dialog;
    for (const QWidget* w = start->nextInFocusChain(); w && w != start && n < 100000; w = w->nextInFocusChain())
        place.try_emplace(w, n++);
    auto placeOf = [&](int id) {
        const auto it = place.find(dialog.GetDlgItem(id));
        return it == place.end() ? INT_MAX : it->second;
    };
    std::vector<int> sorted(ids.begin(), ids.end());
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return placeOf(a) < placeOf(b); });
    return sorted;
}

#pragma once

#include <string>
#include <vector>

namespace quav::window {

// What an editable list shows: the selected item (-1 for none) and the text
// in its edit field, which the user may have changed.
struct ListChoice {
    int item = 0;
    std::string text;
};

// The item the choice stands for: the selected one while the text is its
// own, otherwise the item whose text is exactly the typed one; -1 for none.
int ChosenItem(const std::vector<std::string>& items, const ListChoice& choice);

// "Connection Port": "USB", "LPT1", "COM1 115200" .. "COM8 115200".
const std::vector<std::string>& PortItems();

// The port index of a Connection Port item: 300 USB, 0 LPT1, n for COMn, and
// any other item index passed on unchanged (-1 for none).
int PortIndexOfItem(int item);

// "Font  Number": "TA" .. "TZ".
const std::vector<std::string>& FontLetterItems();

// The font letter of a Font Number item: 'A' + item, so no item gives '@'.
char FontLetterOfItem(int item);

}  // namespace quav::window

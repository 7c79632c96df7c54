#include "window/list_choice.h"

#include <algorithm>

#include "port/printer_port.h"

namespace quav::window {

int ChosenItem(const std::vector<std::string>& items, const ListChoice& choice)
{
    if (choice.item < 0)
        return -1;
    const auto item = static_cast<std::size_t>(choice.item);
    if (item < items.size() && items[item] == choice.text)
        return choice.item;
    const auto found = std::find(items.begin(), items.end(), choice.text);
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

const std::vector<std::string>& PortItems()
{
    static const std::vector<std::string> items = [] {
        std::vector<std::string> list{"USB", "LPT1"};
        for (int n = 1; n <= 8; ++n)
            list.push_back("COM" + std::to_string(n) + " 115200");
        return list;
    }();
    return items;
}

int PortIndexOfItem(int item)
{
    switch (item) {
    case 0:
        return kPortIndexUsb;
    case 1:
        return kPortIndexLpt1;
    default:
        return item >= 2 && item <= 9 ? item - 1 : item;
    }
}

const std::vector<std::string>& FontLetterItems()
{
    static const std::vector<std::string> items = [] {
        std::vector<std::string> list;
        for (char c = 'A'; c <= 'Z'; ++c)
            list.push_back(std::string("T") + c);
        return list;
    }();
    return items;
}

char FontLetterOfItem(int item)
{
    return static_cast<char>('A' + item);
}

}  // namespace quav::window

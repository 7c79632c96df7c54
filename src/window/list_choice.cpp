/*
 * Supplies the entries of two lists and turns a selection into the item, port index or font letter
 * it stands for. The entries are built on first use and kept until the program ends, so the
 * returned references stay valid.
 */
#include "window/list_choice.h"

#include <algorithm>

#include "port/designed_ports.h"

namespace quav::window {

// With "TA", "TB", "TC", item 0 and the text "TC" give 2. A negative item gives -1 even if its
// text matches an entry. Among equal texts the selected item wins, otherwise the first.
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
        std::vector<std::string> list;
        for (const DesignedPort& port : DesignedPorts())
            list.emplace_back(port.label);
        return list;
    }();
    return items;
}

int PortIndexOfItem(int item)
{
    const auto& designed = DesignedPorts();
    if (item >= 0 && item < static_cast<int>(designed.size()))
        return designed[static_cast<std::size_t>(item)].portIndex;
    return item;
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

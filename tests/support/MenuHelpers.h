#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace quelvo::test
{
/** A menu as lines: "id text" for items (" *" when ticked, "-" for no id), "[name]" for a
    submenu with its items indented beneath, "---" for a separator. */
inline void describeMenu (const juce::PopupMenu& menu, std::vector<std::string>& lines, const std::string& indent = {})
{
    juce::PopupMenu::MenuItemIterator items (menu);

    while (items.next())
    {
        const auto& item = items.getItem();

        if (item.isSeparator)
            lines.push_back (indent + "---");
        else if (item.subMenu != nullptr)
        {
            lines.push_back (indent + "[" + item.text.toStdString() + "]");
            describeMenu (*item.subMenu, lines, indent + "  ");
        }
        else
            lines.push_back (indent + (item.itemID > 0 ? std::to_string (item.itemID) + " " : std::string()) + item.text.toStdString() + (item.isTicked ? " *" : "") + (item.isEnabled ? "" : " (disabled)"));
    }
}

inline std::vector<std::string> describeMenu (const juce::PopupMenu& menu)
{
    std::vector<std::string> lines;
    describeMenu (menu, lines);
    return lines;
}

/** The item reached through submenus by their texts ("Pictures", "Brightness", "+5%"), or null. */
inline juce::PopupMenu::Item* findMenuItem (const juce::PopupMenu& menu, const std::vector<juce::String>& path)
{
    const juce::PopupMenu* level = &menu;

    for (size_t i = 0; i < path.size(); ++i)
    {
        juce::PopupMenu::MenuItemIterator items (*level);
        juce::PopupMenu::Item* found = nullptr;

        while (items.next())
            if (! items.getItem().isSeparator && items.getItem().text == path[i])
                found = &items.getItem();

        if (found == nullptr)
            return nullptr;

        if (i + 1 == path.size())
            return found;

        if (found->subMenu == nullptr)
            return nullptr;

        level = found->subMenu.get();
    }

    return nullptr;
}
} // namespace quelvo::test

/*
 * Describes every control in ControlTable to a Faust UI walker inside one vertical box, binding
 * each widget to its float slot in zones. A menu's style text is built once per process and kept
 * in a static array indexed like the table, so the pointers handed to the walker stay valid after
 * the call.
 */
#include <array>
#include <string>

#include "ControlTable.h"
#include "MVTDSP.h"

namespace
{
// "menu{'PAL':0;'NTSC':1}": Faust's style text of a menu.
std::string menuStyle(const ControlMenu& menu)
{
    std::string text = "menu{";
    // Each option's value is its index, and only options after the first are preceded by a
    // semicolon.
    for (int i = 0; i < menu.count; ++i)
        text += (i > 0 ? ";'" : "'") + std::string(menu.option(i)) + "':" + std::to_string(i);
    return text + "}";
}

// Made once; a walker may keep the texts it is given.
const std::array<std::string, ControlTable::count>& menuStyles()
{
    static const auto styles = [] {
        std::array<std::string, ControlTable::count> texts;
        for (int i = 0; i < ControlTable::count; ++i)
            if (ControlTable::controls[i].menu.count > 0)
                texts[size_t(i)] = menuStyle(ControlTable::controls[i].menu);
        return texts;
    }();
    return styles;
}
} // namespace

void MVTDSP::buildUserInterface(UI* ui)
{
    const auto& styles = menuStyles();
    ui->openVerticalBox(ControlTable::group);
    for (int i = 0; i < ControlTable::count; ++i)
    {
        const ControlDeclaration& c = ControlTable::controls[i];
        // A pointer to member into zones: the walker writes straight into this instance's slot,
        // which compute() reads.
        float* zone = &(zones.*c.zone);
        if (c.menu.count > 0)
            ui->declare(zone, "style", styles[size_t(i)].c_str());
        if (c.style != nullptr)
            ui->declare(zone, "style", c.style);
        if (c.tooltip != nullptr)
            ui->declare(zone, "tooltip", c.tooltip);
        if (c.unit != nullptr)
            ui->declare(zone, "unit", c.unit);

        switch (c.kind)
        {
        case ControlKind::numEntry: ui->addNumEntry(c.label, zone, c.init, c.min, c.max, c.step); break;
        case ControlKind::slider: ui->addHorizontalSlider(c.label, zone, c.init, c.min, c.max, c.step); break;
        case ControlKind::checkBox: ui->addCheckButton(c.label, zone); break;
        case ControlKind::button: ui->addButton(c.label, zone); break;
        }
    }
    ui->closeBox();
}

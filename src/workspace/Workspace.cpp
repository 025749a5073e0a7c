/*
 * Maps the two data-kind enums to their text names, and data kinds to menu kinds; None gives "" or
 * MenuKind::None.
 */
#include "workspace/Workspace.h"

namespace tolmara {

const char* DataKindText(SampleDataKind kind) {
    switch (kind) {
    case SampleDataKind::Multilocus:
        return "Multilocus";
    case SampleDataKind::Allel:
        return "Allel";
    case SampleDataKind::Kontinuierlich:
        return "Kontinuierlich";
    case SampleDataKind::RAPD:
        return "RAPD";
    case SampleDataKind::None:
        // None breaks out to the empty text after the switch, as any value outside the enumerators
        // would.
        break;
    }
    return "";
}

const char* MenuKindText(MenuKind kind) {
    switch (kind) {
    case MenuKind::Multilocus:
        return "Multilocus";
    case MenuKind::Allel:
        return "Allel";
    case MenuKind::Quantitative:
        return "Quantitative";
    case MenuKind::Rapd:
        return "Rapd";
    case MenuKind::None:
        break;
    }
    return "";
}

MenuKind MenuKindOf(SampleDataKind kind) {
    switch (kind) {
    case SampleDataKind::Multilocus:
        return MenuKind::Multilocus;
    case SampleDataKind::Allel:
        return MenuKind::Allel;
    case SampleDataKind::Kontinuierlich:
        // Kontinuierlich is the only kind whose menu name differs by more than letter case.
        return MenuKind::Quantitative;
    case SampleDataKind::RAPD:
        return MenuKind::Rapd;
    case SampleDataKind::None:
        break;
    }
    return MenuKind::None;
}

} // namespace tolmara

/*
 * Format help window built from the annotated RAPD/AFLP example below.
 */
#include "ui/frmFormat_RAPD.h"

namespace tolmara::ui {

namespace {

QList<ExampleLine> Example() {
    // Each individual's line holds its number, x and y, then one 1 or 0 per band, five here. Field
    // 6 of the first line, counted from 0, is the fourth band and holds 0, the absence its note
    // names.
    return {
        {QStringLiteral("RAPD Data Set"), {{-1, QStringLiteral("<= title")}}},
        {QStringLiteral("10"), {{-1, QStringLiteral("<= number of individuals")}}},
        {QStringLiteral("5"), {{-1, QStringLiteral("<= number of bands")}}},
        {QStringLiteral("1 12 5 1 0 1 0 1"),
         {{0, QStringLiteral("<= No. of the 1st individual")},
          {1, QStringLiteral("<= x-position")},
          {2, QStringLiteral("<= y-position")},
          {3, QStringLiteral("<= presence of first band")},
          {6, QStringLiteral("<= absence of forth band")}}},
        {QStringLiteral("2 19 7 0 1 0 1 1"), {}},
        {QStringLiteral("3 44 22 1 1 1 0 1"), {}},
        {QStringLiteral("4 35 10 1 0 1 0 1"), {}},
        {QStringLiteral("5 41 99 1 1 1 0 1"), {}},
        {QStringLiteral("6 33 22 1 0 1 1 1"), {}},
    };
}

} // namespace

frmFormat_RAPD::frmFormat_RAPD(frmStart& main)
    : FormatHelpWindow(main, kName, QStringLiteral("Format: Input File RAPD/ AFLP"), Example()) {}

} // namespace tolmara::ui

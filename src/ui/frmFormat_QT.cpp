/*
 * Format help window built from the annotated quantitative trait example below.
 */
#include "ui/frmFormat_QT.h"

namespace tolmara::ui {

namespace {

QList<ExampleLine> Example() {
    // After the trait names, each data set's line holds its number, x and y, then one value per
    // trait, two here: 1.760 for Diversity and 0.52 for Eveness on the first line. Note numbers
    // are fields counted from 0, and -1 on one-value lines.
    return {
        {QStringLiteral("Diversity Beech"), {{-1, QStringLiteral("<= title")}}},
        {QStringLiteral("10"), {{-1, QStringLiteral("<= number of data sets")}}},
        {QStringLiteral("2"), {{-1, QStringLiteral("<= number of traits")}}},
        {QStringLiteral("Diversity"), {{-1, QStringLiteral("<= name of the 1. trait")}}},
        {QStringLiteral("Eveness"), {}},
        {QStringLiteral("6 6.310 51.685 1.760 0.52"),
         {{0, QStringLiteral("<= number of 1. data set")},
          {1, QStringLiteral("<= x-position")},
          {2, QStringLiteral("<= y-position")},
          {3, QStringLiteral("<= value of the trait")}}},
        {QStringLiteral("7 6.655 51.541 1.800 0.68"), {}},
        {QStringLiteral("8 7.170 51.626 1.674 0.74"), {}},
        {QStringLiteral("9 7.452 52.006 1.700 0.45"), {}},
        {QStringLiteral("10 7.494 52.006 1.776 0.88"), {}},
        {QStringLiteral("11 8.716 51.433 1.913 0.45"), {}},
    };
}

} // namespace

frmFormat_QT::frmFormat_QT(frmStart& main)
    : FormatHelpWindow(main, kName, QStringLiteral("Format: Input Quantitative Traits"),
                       Example()) {}

} // namespace tolmara::ui

/*
 * Format help window whose annotated example is the list of lines below, handed to
 * FormatHelpWindow.
 */
#include "ui/frmFormat_AF.h"

namespace tolmara::ui {

namespace {

QList<ExampleLine> Example() {
    // After the title and counts, each population has one line per locus with its number, x, y and
    // that locus's three allele frequencies; population 6's first line sums 0.965 + 0.035 + 0.000
    // = 1. A note's number matches the place, counted from 0, of the value it explains: field 4 of
    // the last line is 0.265. One-value lines carry -1.
    return {
        {QStringLiteral("Beech"), {{-1, QStringLiteral("<= title")}}},
        {QStringLiteral("2"), {{-1, QStringLiteral("<= number of populations")}}},
        {QStringLiteral("3"), {{-1, QStringLiteral("<= number of loci")}}},
        {QStringLiteral("PGDH_A, 3"),
         {{0, QStringLiteral("<= name of the first locus")},
          {1, QStringLiteral("<= number of alleles at the first locus")}}},
        {QStringLiteral("GOT_B, 3"), {}},
        {QStringLiteral("LAP_A, 3"), {}},
        {QStringLiteral("6 6.310 51.685 0.965 0.035 0.000"),
         {{0, QStringLiteral("<= number of the population")}}},
        {QStringLiteral("6 6.310 51.685 0.450 0.550 0.000"),
         {{1, QStringLiteral("<= x-position")}}},
        {QStringLiteral("6 6.310 51.685 0.435 0.350 0.215"),
         {{2, QStringLiteral("<= y-position")}}},
        {QStringLiteral("7 6.655 51.541 0.900 0.100 0.000"),
         {{3, QStringLiteral("<= frequency of the 1.allel at the 1.locus of the 2 population")}}},
        {QStringLiteral("7 6.655 51.541 0.315 0.685 0.000"), {}},
        {QStringLiteral("7 6.655 51.541 0.440 0.265 0.295"),
         {{4, QStringLiteral("<= frequency of the 2.allel at the 3.locus")}}},
    };
}

} // namespace

frmFormat_AF::frmFormat_AF(frmStart& main)
    : FormatHelpWindow(main, kName, QStringLiteral("Format: Input File Allele Frequencies"),
                       Example()) {}

} // namespace tolmara::ui

/*
 * Format help window built from the annotated multilocus example below.
 */
#include "ui/frmFormat_ML.h"

namespace tolmara::ui {

namespace {

QList<ExampleLine> Example() {
    // Each individual's line holds its number, x and y, then two alleles per locus: with 2 loci
    // that is 3 + 4 = 7 values, and field 6, counted from 0, is the second allele of the second
    // locus, as its note says. The 8 such lines match the count on the second line; one-value
    // lines carry -1.
    return {
        {QStringLiteral("a population name"), {{-1, QStringLiteral("<= name of the population")}}},
        {QStringLiteral("8"), {{-1, QStringLiteral("<= number of individuals")}}},
        {QStringLiteral("2"), {{-1, QStringLiteral("<= number of loci")}}},
        {QStringLiteral("AAP-B"), {{-1, QStringLiteral("<= name of the first locus")}}},
        {QStringLiteral("PGI-B"), {}},
        {QStringLiteral("3 154.69 148.55 2 4 6 6"),
         {{0, QStringLiteral("<= number of the individual")},
          {1, QStringLiteral("<= x-position")},
          {2, QStringLiteral("<= y-position")},
          {3, QStringLiteral("<= 1. allel of the 1. locus")},
          {6, QStringLiteral("<= 2. allel of the 2. locus")}}},
        {QStringLiteral("7 161.04 134.95 3 4 6 6"), {}},
        {QStringLiteral("14 164.34 106.15 2 3 2 6"), {}},
        {QStringLiteral("20 155.84 117.76 4 4 6 6"), {}},
        {QStringLiteral("25 144.86 146.15 2 4 6 6"), {}},
        {QStringLiteral("28 141.35 138.13 2 3 6 6"), {}},
        {QStringLiteral("45 113.3 156.73 4 4 2 6"), {}},
        {QStringLiteral("47 116.31 148.77 2 4 6 6"), {}},
    };
}

} // namespace

frmFormat_ML::frmFormat_ML(frmStart& main)
    : FormatHelpWindow(main, kName, QStringLiteral("Format: Input File Multilocus"), Example()) {}

} // namespace tolmara::ui

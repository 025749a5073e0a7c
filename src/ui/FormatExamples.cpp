/*
 * Builds the example file lines for each native format, each line paired with its notes. A note's
 * number matches a word position on its line, or is -1 on the header lines. ExampleOf picks, for a
 * format, its example and the help window's object name and caption.
 */
#include "ui/FormatExamples.h"

namespace tolmara::ui {

namespace {

QList<ExampleLine> MultilocusExample() {
    // The header gives 8 individuals and 2 loci, then the locus names one per line. Each
    // individual line holds number, x, y and two alleles per locus. So in "3 154.69 148.55 2 4 6
    // 6", word 3 is the first allele of locus 1 and word 6 the second allele of locus 2.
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

QList<ExampleLine> FrequenciesExample() {
    // Two populations of three loci, with three alleles each. Every population has one line per
    // locus, holding population number, x, y and that locus's allele frequencies, which add up to
    // 1 (0.435 + 0.350 + 0.215). The note at word 4 of the last line marks 0.265, the frequency of
    // the second allele at the third locus.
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

QList<ExampleLine> TraitsExample() {
    // Each data set line holds its number, x, y and one value per trait. There are two traits
    // here: 1.760 for the first and 0.52 for the second.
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

QList<ExampleLine> BandsExample() {
    // Each individual line holds number, x, y and a 1 or 0 for each of five bands in words 3 to 7.
    // So word 6 of "1 12 5 1 0 1 0 1" is the fourth band, 0, absent.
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

FormatExample ExampleOf(NativeFormat format) {
    // Bands has no return inside the switch, so its example is the one after it, which any other
    // value reaches as well.
    switch (format) {
    case NativeFormat::Multilocus:
        return {"frmFormat_ML", QStringLiteral("Format: Input File Multilocus"),
                MultilocusExample()};
    case NativeFormat::Frequencies:
        return {"frmFormat_AF", QStringLiteral("Format: Input File Allele Frequencies"),
                FrequenciesExample()};
    case NativeFormat::Traits:
        return {"frmFormat_QT", QStringLiteral("Format: Input Quantitative Traits"),
                TraitsExample()};
    case NativeFormat::Bands:
        break;
    }
    return {"frmFormat_RAPD", QStringLiteral("Format: Input File RAPD/ AFLP"), BandsExample()};
}

} // namespace tolmara::ui

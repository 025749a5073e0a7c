/*
 * Builds a Workspace holding a small random data set of the requested kind, with run settings that
 * are the same for every kind except where geographic positions change them. One mt19937_64 seeded
 * from shape.seed feeds every draw, so equal shapes give identical workspaces. Positions are drawn
 * first for all samples, then the kind's own fields, so the kind's values depend on how many
 * position draws came before them. The workspace is returned already marked as loaded.
 */
#include "TestData.h"

#include "spatial/DistanceClasses.h"

#include <random>

namespace tolmara::testing {

Workspace MakeWorkspace(const DataShape& shape) {
    std::mt19937_64 random(shape.seed);
    // uniform_real_distribution draws from the half-open range [low, high).
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    // uniform_int_distribution includes both ends, so whole(0, 6) yields one of 7 values.
    const auto whole = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };

    Workspace ws;
    DataSetFields& d = ws.Data;
    const int n = shape.samples;
    d.DataKind = shape.kind;
    d.DataSetName = "test data";
    d.SampleCount = n;
    for (int i = 0; i < n; ++i) {
        if (shape.geographic) {
            d.PosX.push_back(6 + uniform(0, 3));
            d.PosY.push_back(50 + uniform(0, 2));
        } else {
            // Whole coordinates from 0 to 6 make repeated X or Y values common.
            d.PosX.push_back(whole(0, 6));
            d.PosY.push_back(whole(0, 6));
        }
    }
    switch (shape.kind) {
    case SampleDataKind::Multilocus: {
        d.LocusCount = 4;
        d.LocusNames = {"AAP-B", "PGI-B", "6PGD", "IDH"};
        d.Allele1 = Table<double>(n, 4);
        d.Allele2 = Table<double>(n, 4);
        for (int i = 0; i < n; ++i)
            for (int l = 0; l < 4; ++l) {
                // Allele codes 1 to 4 only, so these data never contain a missing code.
                d.Allele1(i, l) = whole(1, 4);
                d.Allele2(i, l) = whole(1, 4);
            }
        // The third locus is left out of the selection.
        d.LocusSelected = {1, 1, 0, 1};
        break;
    }
    case SampleDataKind::Allel: {
        d.LocusCount = 3;
        d.LocusNames = {"PGDH_A", "GOT_B", "LAP_A"};
        d.AlleleCount = {3, 4, 2}; // residual included
        d.AlleleFreq.populations = n;
        d.AlleleFreq.loci = 3;
        d.AlleleFreq.alleleSlots = 4;
        // The cell count is n * 3 loci * 4 slots, all zeroed; a locus with fewer than 4 alleles
        // keeps zeros in its unused slots.
        d.AlleleFreq.cells.assign(n * 3 * 4, 0.0);
        for (int i = 0; i < n; ++i)
            for (int l = 0; l < 3; ++l) {
                double sum = 0;
                // Draws one frequency for every allele but the last, each in [0.05, 1/count). For
                // a count of 3, two draws each below 1/3 sum below 2/3, so the residual set after
                // the loop stays above 1/3 and every row sums to 1.
                for (int a = 0; a + 1 < d.AlleleCount[l]; ++a) {
                    const double f = uniform(0.05, 1.0 / d.AlleleCount[l]);
                    d.AlleleFreq(i, l, a) = f;
                    sum += f;
                }
                // Each draw is at least 0.05, so sum is 0 only when a locus has a single allele
                // and the loop never runs.
                d.AlleleFreq(i, l, d.AlleleCount[l] - 1) = sum > 0 ? 1 - sum : 0;
            }
        d.LocusSelected = {1, 0, 1};
        break;
    }
    case SampleDataKind::Kontinuierlich:
    case SampleDataKind::RAPD: {
        const bool bands = shape.kind == SampleDataKind::RAPD;
        d.TraitCount = bands ? 7 : 3;
        d.TraitValues = Table<double>(n, d.TraitCount);
        for (int i = 0; i < n; ++i)
            for (int t = 0; t < d.TraitCount; ++t)
                d.TraitValues(i, t) =
                    bands ? (whole(0, 9) < 4 ? 1 : (whole(0, 9) == 0 ? 2 : 0)) : uniform(-2, 2);
        d.TraitNames = {"t1", "t2", "t3", "t4", "t5", "t6", "t7"};
        // Trims the seven names to the trait count, keeping three for continuous data.
        d.TraitNames.resize(d.TraitCount);
        d.LocusSelected.assign(d.TraitCount, 1);
        // The second trait is always deselected.
        d.LocusSelected[1] = 0;
        break;
    }
    case SampleDataKind::None:
        break;
    }
    // Geographic data get CoordKind 2 and ClassSize 40; other data get 1 and 1.
    ws.Settings.CoordKind = shape.geographic ? 2 : 1;
    ws.Settings.PermutationCount = 40;
    ws.Settings.AlphaPct = 5;
    ws.Settings.ClassCount = 5;
    ws.Settings.ClassSize = shape.geographic ? 40 : 1;
    ws.Options.MinAlleleFreq = 0.05;
    ws.Options.MaxAllelesPerLocus = 20;
    ws.Options.Ploidy = 2;
    ws.Flags.DataLoaded = 1;
    ws.Flags.MenuDataKind = MenuKindOf(shape.kind);
    return ws;
}

} // namespace tolmara::testing

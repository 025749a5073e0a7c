#pragma once
// The five diploids at two loci of the relatedness worked example, at
// (0,0), (1,0), (1,1), (3,0) and (3,2), with class limits 1.5, 3 and 4
// (upper rule) and no permutations: the kinship, r and directional tests
// share it.

#include "workspace/Workspace.h"

#include <cstddef>

namespace tolmara::test {

inline Workspace RelatednessWorkedExample(double option) {
    Workspace ws;
    DataSetFields& d = ws.Data;
    d.DataKind = SampleDataKind::Multilocus;
    d.DataSetName = "worked example";
    d.SampleCount = 5;
    d.LocusCount = 2;
    d.LocusNames = {"L1", "L2"};
    d.LocusSelected = {1, 1};
    d.PosX = {0, 1, 1, 3, 3};
    d.PosY = {0, 0, 1, 0, 2};
    const double genotypes[5][4] = {
        {1, 1, 1, 2}, {1, 2, 1, 2}, {2, 2, 3, 3}, {1, 3, 2, 3}, {2, 3, 1, 1}};
    d.Allele1 = Table<double>(5, 2);
    d.Allele2 = Table<double>(5, 2);
    for (std::size_t i = 0; i < 5; ++i) {
        for (std::size_t l = 0; l < 2; ++l) {
            d.Allele1(i, l) = genotypes[i][2 * l];
            d.Allele2(i, l) = genotypes[i][2 * l + 1];
        }
    }
    GeneralSettings& s = ws.Settings;
    s.CoordKind = 1;
    s.Scheme.Kind = ClassSchemeKind::Limits;
    s.Scheme.Boundary = BoundaryRule::Upper;
    s.Scheme.Limits = {1.5, 3.0, 4.0};
    s.ClassCount = 3;
    s.NoPermutation = 1;
    s.AlphaPct = 5;
    ws.Options.AnalysisOption = option;
    ws.Options.Ploidy = 2;
    return ws;
}

} // namespace tolmara::test

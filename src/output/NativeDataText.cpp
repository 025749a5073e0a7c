#include "output/NativeDataText.h"

#include <charconv>
#include <stdexcept>
#include <vector>

namespace tolmara {

namespace {

// The shortest text that reads back to the same double.
std::string Exact(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// One line of the file holds no line break.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return text;
}

// A locus name of the frequency file is a value: quoted when it holds a
// blank or a comma, which would end it; a quote inside cannot be written.
std::string AsValue(const std::string& name) {
    std::string value = OneLine(name);
    for (char& c : value) {
        if (c == '"')
            c = '\'';
    }
    if (value.empty() || value.find_first_of(" \t,") != std::string::npos)
        return '"' + value + '"';
    return value;
}

std::string Position(const DataSetFields& data, std::size_t i) {
    return std::to_string(i + 1) + ' ' + Exact(data.PosX[i]) + ' ' + Exact(data.PosY[i]);
}

} // namespace

std::string FormatNativeDataFile(const DataSetFields& data) {
    const std::size_t n = static_cast<std::size_t>(data.SampleCount);
    const std::size_t loci = static_cast<std::size_t>(data.LocusCount);
    // Pooled loci of unknown frequencies are not written (see below).
    const std::size_t written =
        data.DataKind == SampleDataKind::Allel ? loci - data.Origin.LociLeftOut.size() : loci;
    std::string text = OneLine(data.DataSetName) + '\n' + std::to_string(n) + '\n' +
                       std::to_string(written) + '\n';
    if (data.DataKind == SampleDataKind::Multilocus) {
        for (const std::string& name : data.LocusNames)
            text += OneLine(name) + '\n';
        for (std::size_t i = 0; i < n; ++i) {
            text += Position(data, i);
            if (data.Snps) {
                // REF is allele 1, ALT allele 2; a missing call -1 -1.
                static const char* const kGenotypes[] = {" -1 -1", " 1 1", " 1 2", " 2 2"};
                const SnpMatrix& snps = data.Snps->genotypes;
                for (std::size_t l = 0; l < loci; ++l)
                    text += kGenotypes[snps.Dosage(i, l) + 1];
            } else {
                for (std::size_t l = 0; l < loci; ++l)
                    text += ' ' + Exact(data.Allele1(i, l)) + ' ' + Exact(data.Allele2(i, l));
            }
            text += '\n';
        }
        return text;
    }
    if (data.DataKind == SampleDataKind::Allel) {
        // Loci left out for unknown frequencies have none to write: the
        // file holds the others.
        std::vector<char> unknown(loci, 0);
        for (const int l : data.Origin.LociLeftOut)
            unknown[static_cast<std::size_t>(l)] = 1;
        // The residual allele, the last of each locus, is not listed: the
        // loader adds it back as what the listed ones leave to 1.
        for (std::size_t l = 0; l < loci; ++l) {
            if (!unknown[l])
                text += AsValue(data.LocusNames[l]) + ", " +
                        std::to_string(data.AlleleCount[l] - 1) + '\n';
        }
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t l = 0; l < loci; ++l) {
                if (unknown[l])
                    continue;
                text += Position(data, i);
                for (int a = 0; a + 1 < data.AlleleCount[l]; ++a)
                    text += ' ' + Exact(data.AlleleFreq(i, l, static_cast<std::size_t>(a)));
                text += '\n';
            }
        }
        return text;
    }
    throw std::logic_error("only genotypes and allele frequencies are written as native files");
}

} // namespace tolmara

/*
 * Reads the GT calls of a VCF or BCF file into one of two forms: a bit-packed SNP matrix of the
 * analysed samples, or, when pooling, REF and ALT frequencies per population. LoadVcfFile first
 * matches the file's sample columns to the sheet and, if pooling, gives each analysed sample a
 * population, all before any record is read. It then pulls records from a RecordSource and
 * classifies each one. It reads the calls through ReadRecordCalls and applies the missing-share
 * and minor-allele filters. A kept SNP goes either to SnpRowsBuilder or to the per-population
 * counts. The VcfImportSummary passed in is reset and filled along the way.
 */
#include "input/VcfReader.h"

#include "input/InputError.h"
#include "input/VcfRecordSource.h"

#include <htslib/bgzf.h>
#include <htslib/hts.h>
#include <htslib/synced_bcf_reader.h>
#include <htslib/vcf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

namespace tolmara {

namespace {

// htslib writes its own diagnostics to stderr; the messages of this reader
// say the same with the file and the record, once.
void SilenceHtslib() {
    // Called at the start of LooksLikeVcf and LoadVcfFile, so the htslib calls made through them
    // run with htslib's logging turned off.
    hts_set_log_level(HTS_LOG_OFF);
}

bool EndsWith(const std::string& text, const char* suffix) {
    const std::size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// Quotes up to five names, joined by commas, with " and " before the last one. A longer list ends
// with a count. Example: three names give 'a', 'b' and 'c'; seven give 'a', 'b', 'c', 'd', 'e' and
// 2 more.
std::string FirstFew(const std::vector<std::string>& names) {
    std::string text;
    const std::size_t shown = std::min<std::size_t>(names.size(), 5);
    for (std::size_t k = 0; k < shown; ++k) {
        if (k > 0)
            text += k + 1 == shown && names.size() == shown ? " and " : ", ";
        text += "'" + names[k] + "'";
    }
    if (names.size() > shown)
        text += " and " + std::to_string(names.size() - shown) + " more";
    return text;
}

// One warning per kind of header line htslib had to add, with the count
// and the first few names.
std::vector<std::string> HeaderRepairWarnings(const RecordSource& source) {
    std::vector<std::string> warnings;
    // The source collects these lists while it reads records, so this is called after the record
    // loop of LoadVcfFile.
    if (!source.AddedContigs().empty()) {
        warnings.push_back(std::to_string(source.AddedContigs().size()) +
                           " chromosome(s) not defined in the header (" +
                           FirstFew(source.AddedContigs()) +
                           "): their records were read as bcftools reads them");
    }
    if (!source.AddedTags().empty()) {
        warnings.push_back(std::to_string(source.AddedTags().size()) +
                           " FORMAT or INFO tag(s) not defined in the header (" +
                           FirstFew(source.AddedTags()) +
                           "): read as text, as bcftools reads them");
    }
    return warnings;
}

bool IsBase(char base, const char* bases) {
    // The '\0' test matters: strchr also finds the set's terminating NUL, so an empty allele
    // string would otherwise pass as a base.
    return base != '\0' && std::strchr(bases, base) != nullptr;
}

// Kinds of records, in the order they are tested.
enum class RecordKind { Snp, Multiallelic, NotSnp, NoGenotype };

RecordKind Classify(bcf1_t* record) {
    // Only the allele strings are unpacked, which is enough to decide the kind. REF may be N but
    // ALT may not, and each must be one character. So an indel, a symbolic ALT such as <DEL>, or
    // '*' counts as NotSnp. Records without GT are told apart later, from the result of
    // bcf_get_genotypes.
    bcf_unpack(record, BCF_UN_STR);
    // This is tested before the length checks, so a record with two ALT alleles counts as
    // multiallelic even when one of them is an indel.
    if (record->n_allele > 2)
        return RecordKind::Multiallelic;
    if (record->n_allele < 2)
        return RecordKind::NotSnp;
    const char* ref = record->d.allele[0];
    const char* alt = record->d.allele[1];
    if (std::strlen(ref) != 1 || std::strlen(alt) != 1 || !IsBase(ref[0], "ACGTNacgtn") ||
        !IsBase(alt[0], "ACGTacgt")) {
        return RecordKind::NotSnp;
    }
    return RecordKind::Snp;
}

// Builds the rows of the matrix 64 SNPs at a time, as records come.
class SnpRowsBuilder {
  public:
    // One growing row of 64-bit words per analysed sample. When pooling it is built for zero
    // samples and Add is never called.
    explicit SnpRowsBuilder(std::size_t samples) : rows_(samples) {}

    // dosages holds one entry per analysed sample: 0, 1 or 2 ALT copies, or kMissingDosage. The
    // SNP takes bit snps_ % 64 in the last group of kPlanes words of each row. At every 64th SNP a
    // zeroed group is appended to every row, so the 65th SNP (snps_ 64) opens a second group at
    // bit 0.
    void Add(const std::vector<int>& dosages) {
        const std::size_t bit = snps_ % 64;
        if (bit == 0) {
            for (auto& row : rows_)
                row.insert(row.end(), SnpMatrix::kPlanes, 0);
        }
        const std::uint64_t mask = std::uint64_t{1} << bit;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const int dosage = dosages[i];
            // A missing call leaves all its bits clear, kCalled included, so an unset kCalled bit
            // is how the matrix marks a call as missing.
            if (dosage == kMissingDosage)
                continue;
            std::uint64_t* group = rows_[i].data() + rows_[i].size() - SnpMatrix::kPlanes;
            // Dosage 0 sets only kCalled, dosage 1 also sets kHasAlt, and dosage 2 also sets
            // kTwoAlt. A haploid ALT call arrives as dosage 2 and so reads as two ALT copies.
            group[SnpMatrix::kCalled] |= mask;
            if (dosage >= 1)
                group[SnpMatrix::kHasAlt] |= mask;
            if (dosage == 2)
                group[SnpMatrix::kTwoAlt] |= mask;
        }
        ++snps_;
    }

    // Copies each row into a matrix of rows_.size() samples by snps_ SNPs. Each row is released as
    // soon as it is copied, so the builder's memory shrinks while the matrix fills.
    SnpMatrix Finish() {
        SnpMatrix matrix(rows_.size(), snps_);
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            std::copy(rows_[i].begin(), rows_[i].end(), matrix.Row(i));
            rows_[i] = {};
        }
        return matrix;
    }

  private:
    std::vector<std::vector<std::uint64_t>> rows_;
    std::size_t snps_ = 0;
};

// Alleles per population and SNP, for pooled frequencies.
struct PopulationCounts {
    // populationOf is an index into names, in file order of the analysed samples. Both count
    // vectors grow by one block of names.size() values per kept SNP. Example: with 3 populations,
    // the cell for population 1 at SNP 2 is at 2 * 3 + 1 = 7.
    std::vector<std::size_t> populationOf; // per analysed sample
    std::vector<std::string> names;
    std::vector<double> altAlleles; // [snp][population]
    std::vector<double> calledAlleles;
};

// The analysed samples: the file's columns whose id the sheet lists, in the
// file's order, with their rows in the sheet. Refused: samples of the file
// missing from the sheet (without --samples-subset), none in common, or a
// sample without a position, before any record is read.
struct MatchedSamples {
    std::vector<int> columns;           // file column of each analysed sample
    std::vector<std::size_t> tableRows; // table row of each analysed sample
};

// Walks the #CHROM samples in file order, so columns and tableRows are parallel and follow the
// file's order, not the sheet's. It fills the sample counts of the summary. It throws for file
// samples missing from the sheet without samplesSubset, for no match at all, or for a matched
// sample without a position.
MatchedSamples MatchSamples(const std::string& path, const bcf_hdr_t* header,
                            const std::vector<VcfSample>& samples, const VcfReadOptions& options,
                            VcfImportSummary& summary) {
    std::map<std::string, std::size_t> tableIndex;
    for (std::size_t k = 0; k < samples.size(); ++k)
        tableIndex.emplace(samples[k].id, k);
    const int fileSamples = bcf_hdr_nsamples(header);
    summary.samplesInFile = fileSamples;
    std::vector<int> columns;           // file column of each analysed sample
    std::vector<std::size_t> tableRows; // table row of each analysed sample
    std::vector<std::string> notInTable;
    // The file's ids are kept only to report sheet samples the file lacks; those go into the
    // summary and are not refused.
    std::set<std::string> inFile;
    for (int v = 0; v < fileSamples; ++v) {
        const std::string id = header->samples[v];
        inFile.insert(id);
        const auto found = tableIndex.find(id);
        if (found == tableIndex.end()) {
            notInTable.push_back(id);
            continue;
        }
        columns.push_back(v);
        tableRows.push_back(found->second);
    }
    if (!notInTable.empty() && !options.samplesSubset) {
        throw InputError(
            path + ": " + std::to_string(notInTable.size()) +
            " sample(s) of the file are not in the sample sheet: " + FirstFew(notInTable) +
            "; add them to the sheet, or give --samples-subset to analyse only the "
            "sheet's samples");
    }
    // The list can be non-empty here only under samplesSubset, so this counts the file samples
    // that were left out.
    summary.samplesLeftOut = static_cast<int>(notInTable.size());
    for (const VcfSample& sample : samples) {
        if (inFile.count(sample.id) == 0)
            summary.tableSamplesNotInFile.push_back(sample.id);
    }
    const std::size_t n = columns.size();
    summary.samplesAnalysed = static_cast<int>(n);
    if (n == 0) {
        throw InputError(path + ": none of its " + std::to_string(fileSamples) +
                         " sample(s) is in the sample sheet; the ids must be the same as in the "
                         "#CHROM line");
    }
    // Checked before the records are read, which may take long.
    std::vector<std::string> withoutPosition;
    for (std::size_t row : tableRows) {
        if (!samples[row].hasPosition)
            withoutPosition.push_back(samples[row].id);
    }
    if (!withoutPosition.empty()) {
        throw InputError(path + ": " + std::to_string(withoutPosition.size()) + " of " +
                         std::to_string(n) + " samples have no position in the sample sheet: " +
                         FirstFew(withoutPosition) + "; every sample needs a position");
    }

    return {std::move(columns), std::move(tableRows)};
}

// The populations of the analysed samples, for pooling into allele
// frequencies: every sample needs one.
PopulationCounts PoolsOfSamples(const std::string& path, const std::vector<VcfSample>& samples,
                                const std::vector<std::size_t>& tableRows) {
    // Populations are numbered in order of first appearance among the analysed samples. Example:
    // samples A, B and C of populations p1, p2 and p1 give names p1, p2 and populationOf 0, 1, 0.
    PopulationCounts pools;
    std::map<std::string, std::size_t> poolIndex;
    for (std::size_t row : tableRows) {
        const std::string& name = samples[row].population;
        if (name.empty()) {
            throw InputError(path + ": sample '" + samples[row].id +
                             "' has no population in the sample sheet; pooling into allele "
                             "frequencies needs a population for every sample");
        }
        const auto [it, added] = poolIndex.emplace(name, pools.names.size());
        if (added)
            pools.names.push_back(name);
        pools.populationOf.push_back(it->second);
    }
    return pools;
}

// One record's calls of the analysed samples: per sample its dosage (ALT
// copies; kMissingDosage when an allele is missing) and ploidy, and over
// them the number missing and the ALT and called alleles.
struct RecordCalls {
    int missing = 0;
    long long altAlleles = 0;
    long long calledAlleles = 0;
};

// genotypes holds maxPloidy values for every sample of the file, so analysed sample s starts at
// its file column times maxPloidy. The function fills dosages and ploidies for each analysed
// sample. The ALT and called allele sums cover only the non-missing calls.
RecordCalls ReadRecordCalls(const std::string& path, const std::string& place,
                            const bcf_hdr_t* header, const int32_t* genotypes, int maxPloidy,
                            const std::vector<int>& columns, std::vector<int>& dosages,
                            std::vector<int>& ploidies) {
    RecordCalls calls;
    const std::size_t n = columns.size();
    for (std::size_t s = 0; s < n; ++s) {
        const int32_t* call = genotypes + static_cast<std::size_t>(columns[s]) * maxPloidy;
        int ploidy = 0;
        bool anyMissing = false;
        int alt = 0;
        // A call shorter than maxPloidy is padded with bcf_int32_vector_end, such as a haploid
        // call in a record where another sample is diploid. The loop stops at the pad, so the
        // ploidy is the number of values before it.
        for (int k = 0; k < maxPloidy && call[k] != bcf_int32_vector_end; ++k) {
            ++ploidy;
            if (bcf_gt_is_missing(call[k])) {
                anyMissing = true;
                continue;
            }
            const int allele = bcf_gt_allele(call[k]);
            // Only records classified as biallelic get here, so allele 1 is the single ALT. A
            // larger index is refused.
            if (allele > 1) {
                throw InputError(path + ", record " + place + ", sample '" +
                                 header->samples[columns[s]] + "': the GT names allele " +
                                 std::to_string(allele) +
                                 " but the record has one ALT allele; nothing was loaded");
            }
            alt += allele;
        }
        if (ploidy > 2) {
            throw InputError(path + ", record " + place + ", sample '" +
                             header->samples[columns[s]] + "': a call of " +
                             std::to_string(ploidy) +
                             " alleles; only haploid and diploid calls can be read; nothing "
                             "was loaded");
        }
        // One missing allele makes the whole call missing, so './1' counts as missing. A call with
        // no values at all is missing too. Missing calls add nothing to the sums.
        if (anyMissing || ploidy == 0) {
            dosages[s] = kMissingDosage;
            ploidies[s] = 0;
            ++calls.missing;
            continue;
        }
        // A haploid call stands for two copies of its allele, as a
        // haploid genotype written twice in a multilocus file.
        dosages[s] = ploidy == 1 ? 2 * alt : alt;
        ploidies[s] = ploidy;
        // The sums count observed alleles, not dosage: a haploid ALT adds 1 of 1, and a diploid
        // 0/1 adds 1 of 2.
        calls.altAlleles += alt;
        calls.calledAlleles += ploidy;
    }
    return calls;
}

// The pooled data set: one population per name, at the mean position of its
// samples, with REF, ALT and the residual allele of the frequency layout.
DataSetFields PooledDataSet(DataSetFields data, const std::vector<VcfSample>& samples,
                            const std::vector<std::size_t>& tableRows,
                            const PopulationCounts& pools, std::size_t lociCount,
                            VcfImportSummary& summary) {
    // Turns the per-population counts into the allele-frequency layout. data arrives from
    // LoadVcfFile with its locus names and origin already set.
    const std::size_t poolCount = pools.names.size();
    const std::size_t n = tableRows.size();
    // One population per name; its position is the mean of its samples'.
    data.DataKind = SampleDataKind::Allel;
    data.SampleCount = static_cast<int>(poolCount);
    summary.populations = static_cast<int>(poolCount);
    data.Origin.SampleNames = pools.names;
    data.PosX.assign(poolCount, 0.0);
    data.PosY.assign(poolCount, 0.0);
    std::vector<double> members(poolCount, 0.0);
    for (std::size_t s = 0; s < n; ++s) {
        const std::size_t p = pools.populationOf[s];
        data.PosX[p] += samples[tableRows[s]].x;
        data.PosY[p] += samples[tableRows[s]].y;
        members[p] += 1;
    }
    for (std::size_t p = 0; p < poolCount; ++p) {
        // members[p] is at least 1, because a population exists only when some analysed sample
        // names it.
        data.PosX[p] /= members[p];
        data.PosY[p] /= members[p];
    }
    // REF and ALT listed, then the residual allele of the frequency layout,
    // which takes what they leave to 1, as when read from a file.
    data.AlleleCount.assign(lociCount, 3);
    FrequencyTable& freq = data.AlleleFreq;
    freq.populations = poolCount;
    freq.loci = lociCount;
    freq.alleleSlots = 3;
    // Cells are reached through freq(p, l, a), with three slots per population and locus: REF, ALT
    // and the residual.
    freq.cells.assign(poolCount * lociCount * 3, 0.0);
    summary.untypedPopulation.assign(lociCount, -1);
    for (std::size_t l = 0; l < lociCount; ++l) {
        for (std::size_t p = 0; p < poolCount; ++p) {
            const double called = pools.calledAlleles[l * poolCount + p];
            const double alt = pools.altAlleles[l * poolCount + p];
            // Example: no sample of population p has a call at SNP l. Its three cells become NaN,
            // and the first such p is kept in untypedPopulation, which
            // LeaveOutLociOfUnknownFrequency reads.
            if (called == 0) {
                // Unknown, not 0: the SNP is left out of the pooled analysis.
                if (summary.untypedPopulation[l] < 0)
                    summary.untypedPopulation[l] = static_cast<int>(p);
                for (std::size_t a = 0; a < 3; ++a)
                    freq(p, l, a) = std::nan("");
                continue;
            }
            // Example: 12 called alleles with 3 ALT give REF 0.75 and ALT 0.25. The residual takes
            // what the two leave from 1, which is 0 here.
            freq(p, l, 0) = (called - alt) / called;
            freq(p, l, 1) = alt / called;
            const double sum = freq(p, l, 0) + freq(p, l, 1);
            freq(p, l, 2) = sum > 0 ? 1 - sum : 0;
        }
    }
    return data;
}

} // namespace

// The lines always come in this order. The line on sheet samples missing from the file appears
// only when there are some. The pooling line appears only once PooledDataSet has set populations.
std::vector<std::string> VcfImportSummary::Lines() const {
    std::vector<std::string> lines;
    lines.push_back("records read: " + std::to_string(recordsRead));
    lines.push_back("SNPs kept: " + std::to_string(snpsKept));
    lines.push_back("skipped, multiallelic: " + std::to_string(multiallelic));
    lines.push_back("skipped, not a SNP (indel, symbolic allele or no ALT): " +
                    std::to_string(notSnp));
    lines.push_back("skipped, no GT: " + std::to_string(noGenotype));
    lines.push_back("left out by --max-missing: " + std::to_string(aboveMaxMissing));
    lines.push_back("left out by --min-maf: " + std::to_string(belowMinMaf));
    lines.push_back("samples in the file: " + std::to_string(samplesInFile) +
                    ", analysed: " + std::to_string(samplesAnalysed) +
                    ", left out (not in the sheet): " + std::to_string(samplesLeftOut));
    if (!tableSamplesNotInFile.empty()) {
        lines.push_back(
            "sheet samples not in the file: " + std::to_string(tableSamplesNotInFile.size()) +
            " (" + FirstFew(tableSamplesNotInFile) + ")");
    }
    if (populations > 0)
        lines.push_back("pooled into the allele frequencies of " + std::to_string(populations) +
                        " populations");
    return lines;
}

// Copies the record counts and samplesLeftOut into the results' shape. The other sample totals and
// the populations are not part of it.
SnpImportCounts VcfImportSummary::Counts() const {
    SnpImportCounts counts;
    counts.RecordsRead = recordsRead;
    counts.SnpsKept = snpsKept;
    counts.Multiallelic = multiallelic;
    counts.NotSnp = notSnp;
    counts.NoGenotype = noGenotype;
    counts.AboveMaxMissing = aboveMaxMissing;
    counts.BelowMinMaf = belowMinMaf;
    counts.SamplesLeftOut = samplesLeftOut;
    return counts;
}

// For a regular file, the content decides when htslib detects VCF or BCF; otherwise the ending of
// the name decides. Example: a plain VCF named data.txt is found by its content, and a file named
// x.vcf.gz that does not exist still counts as VCF by its name.
bool LooksLikeVcf(const std::string& path) {
    SilenceHtslib();
    const bool vcfName =
        EndsWith(path, ".vcf") || EndsWith(path, ".vcf.gz") || EndsWith(path, ".bcf");
    // Only a file on disk is looked into: htslib would take "-" for standard
    // input and a name with "://" for a download.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return vcfName;
    if (HtsFilePtr file{hts_open(path.c_str(), "r")}) {
        const htsFormat* format = hts_get_format(file.get());
        if (format->format == vcf || format->format == bcf)
            return true;
    }
    return vcfName;
}

// Resets summary, opens the source, and checks sample matching and populations before any record
// is read. Each record then goes through Classify, bcf_get_genotypes, ReadRecordCalls and the two
// filters. A kept SNP adds a locus and either a matrix column or one block of population counts.
DataSetFields LoadVcfFile(const std::string& path, const std::vector<VcfSample>& samples,
                          const VcfReadOptions& options, VcfImportSummary& summary) {
    SilenceHtslib();
    summary = VcfImportSummary{};
    RecordSource source(path, options.regions);
    const bcf_hdr_t* header = source.Header();

    const MatchedSamples matched = MatchSamples(path, header, samples, options, summary);
    const std::vector<int>& columns = matched.columns;
    const std::vector<std::size_t>& tableRows = matched.tableRows;
    const int fileSamples = bcf_hdr_nsamples(header);
    const std::size_t n = columns.size();

    PopulationCounts pools;
    if (options.poolPopulations)
        pools = PoolsOfSamples(path, samples, tableRows);
    const std::size_t poolCount = pools.names.size();

    // Built for zero samples when pooling, because the calls then go only into the population
    // counts.
    SnpRowsBuilder rows(options.poolPopulations ? 0 : n);
    std::vector<SnpLocus> loci;
    std::vector<int> dosages(n);
    std::vector<int> ploidies(n);
    int32_t* genotypes = nullptr;
    int genotypeCapacity = 0;
    // Frees the buffer that bcf_get_genotypes allocates and grows, both on return and when an
    // InputError is thrown.
    struct FreeGenotypes {
        int32_t*& buffer;
        ~FreeGenotypes() { free(buffer); }
    } freeGenotypes{genotypes};

    std::string lastPlace;
    for (;;) {
        // The count and the last place are passed on so that a record the source cannot read is
        // named by its number and by where the last good record stood.
        bcf1_t* record = source.Next(summary.recordsRead, lastPlace);
        if (!record)
            break;
        ++summary.recordsRead;
        // The place is kept for every record so that errors in ReadRecordCalls, and in the next
        // call to Next, can name it.
        const std::string place = RecordPlace(header, record);
        lastPlace = place;
        switch (Classify(record)) {
        case RecordKind::Multiallelic:
            ++summary.multiallelic;
            continue;
        case RecordKind::NotSnp:
            ++summary.notSnp;
            continue;
        case RecordKind::NoGenotype:
        case RecordKind::Snp:
            break;
        }
        // Reuses and grows genotypes and updates genotypeCapacity. A result of 0 or below means no
        // GT could be read for the record, which counts as noGenotype.
        const int values = bcf_get_genotypes(const_cast<bcf_hdr_t*>(header), record, &genotypes,
                                             &genotypeCapacity);
        if (values <= 0) {
            ++summary.noGenotype;
            continue;
        }
        // values covers every sample of the file, not only the analysed ones, so dividing by the
        // file's sample count gives the values per call.
        const int maxPloidy = values / fileSamples;
        const RecordCalls calls =
            ReadRecordCalls(path, place, header, genotypes, maxPloidy, columns, dosages, ploidies);
        const int missing = calls.missing;
        const long long altAlleles = calls.altAlleles, calledAlleles = calls.calledAlleles;
        // The share is taken over the analysed samples. Example: 3 missing of 10 is 0.3. That SNP
        // is left out with --max-missing 0.2 but kept with 0.3, because only a larger share is
        // left out.
        if (options.maxMissing &&
            static_cast<double>(missing) / static_cast<double>(n) > *options.maxMissing) {
            ++summary.aboveMaxMissing;
            continue;
        }
        // Example: 3 ALT of 20 called alleles is an ALT share of 0.15, so the minor share is 0.15
        // and the SNP is left out with --min-maf 0.2. When this filter is on, a SNP with no called
        // allele is always left out.
        if (options.minMaf > 0) {
            const double altShare = calledAlleles > 0 ? static_cast<double>(altAlleles) /
                                                            static_cast<double>(calledAlleles)
                                                      : 0;
            if (std::min(altShare, 1 - altShare) < options.minMaf || calledAlleles == 0) {
                ++summary.belowMinMaf;
                continue;
            }
        }
        // htslib's pos is 0-based, so adding 1 gives the file's 1-based position.
        loci.push_back({bcf_seqname_safe(header, record), record->pos + 1, record->d.id});
        if (options.poolPopulations) {
            // Appends one zeroed block of poolCount counts for this SNP, so that its counts start
            // at its SNP index times poolCount, as PooledDataSet reads them.
            pools.altAlleles.resize(pools.altAlleles.size() + poolCount, 0.0);
            pools.calledAlleles.resize(pools.calledAlleles.size() + poolCount, 0.0);
            double* alt = pools.altAlleles.data() + pools.altAlleles.size() - poolCount;
            double* called = pools.calledAlleles.data() + pools.calledAlleles.size() - poolCount;
            for (std::size_t s = 0; s < n; ++s) {
                if (dosages[s] == kMissingDosage)
                    continue;
                // Undoes the haploid doubling of ReadRecordCalls: a haploid ALT has dosage 2 but
                // adds 1 ALT out of 1 called allele, so the frequencies rest on observed alleles.
                alt[pools.populationOf[s]] += ploidies[s] == 1 ? dosages[s] / 2 : dosages[s];
                called[pools.populationOf[s]] += ploidies[s];
            }
        } else {
            rows.Add(dosages);
        }
    }
    summary.snpsKept = static_cast<long long>(loci.size());
    // Taken after the loop, since htslib adds header lines while the records are read.
    const std::vector<std::string> repairs = HeaderRepairWarnings(source);
    if (loci.empty()) {
        throw InputError(path + ": no biallelic SNP with GT calls is left (" +
                         std::to_string(summary.recordsRead) +
                         " record(s) read); nothing was loaded");
    }

    DataSetFields data;
    data.LoadWarnings = repairs;
    data.Origin.SourceFormat = "vcf";
    data.Origin.SnpCounts = summary.Counts();
    const std::size_t slash = path.find_last_of('/');
    // The part after the last '/', or the whole path when it has no '/'.
    data.DataSetName = slash == std::string::npos ? path : path.substr(slash + 1);
    data.LocusCount = static_cast<int>(loci.size());
    data.LocusSelected.assign(loci.size(), 1);
    data.LocusNames.reserve(loci.size());
    for (const SnpLocus& locus : loci)
        data.LocusNames.push_back(SnpName(locus));

    // Multilocus form: one sample per analysed file column, with position and id taken from its
    // sheet row, in the same order as the matrix rows.
    if (!options.poolPopulations) {
        data.DataKind = SampleDataKind::Multilocus;
        data.SampleCount = static_cast<int>(n);
        for (std::size_t row : tableRows) {
            data.PosX.push_back(samples[row].x);
            data.PosY.push_back(samples[row].y);
            data.Origin.SampleNames.push_back(samples[row].id);
        }
        auto snps = std::make_shared<SnpData>();
        snps->genotypes = rows.Finish();
        snps->loci = std::move(loci);
        data.Snps = std::move(snps);
        return data;
    }

    // loci was moved only in the branch above, which returns, so its size is still valid here.
    return PooledDataSet(std::move(data), samples, tableRows, pools, loci.size(), summary);
}

} // namespace tolmara

// Reading VCF and BCF files: the skip rules, the filters, pooling into
// population frequencies, and one message naming the file, the record and
// the rule for every kind of bad input.

#include "input/VcfReader.h"
#include "input/InputError.h"
#include "input/Loaders.h"

#include <gtest/gtest.h>
#include <htslib/bgzf.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tolmara::testing {
namespace {

namespace fs = std::filesystem;

const std::string kHeader = "##fileformat=VCFv4.2\n##contig=<ID=chr1>\n"
                            "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n";
// The eight fixed columns plus FORMAT; each test appends its own tab-separated sample names.
const std::string kColumns = "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";

// Builds one chr1 record with ID, QUAL and INFO '.', FILTER PASS, and GT as the only FORMAT field;
// calls holds the per-sample GT values already joined by tabs.
std::string Record(int position, const std::string& ref, const std::string& alt,
                   const std::string& calls) {
    return "chr1\t" + std::to_string(position) + "\t.\t" + ref + "\t" + alt + "\t.\tPASS\t.\tGT\t" +
           calls + "\n";
}

// Gives the first two ids population "A" and the rest "B", placed at x equal to the index and y
// twice that. For example, Sheet({"t3", "t1", "t2"}) puts t3 at (0, 0), t1 at (1, 2) and t2 at (2,
// 4). The comma operator makes the push and the increment one loop statement.
std::vector<VcfSample> Sheet(std::initializer_list<const char*> ids) {
    std::vector<VcfSample> samples;
    double x = 0;
    for (const char* id : ids)
        samples.push_back({id, x < 2 ? "A" : "B", x, x * 2}), x += 1;
    return samples;
}

class VcfReading : public ::testing::Test {
  protected:
    // One folder per process and test name, so tests and concurrent test runs do not write over
    // each other's files.
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("tolmara-vcf-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    // Deletes the folder with everything the test wrote.
    void TearDown() override { fs::remove_all(folder_); }

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = (folder_ / name).string();
        // Binary mode writes the text byte for byte, with no line-end translation.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string WriteBgzipped(const std::string& name, const std::string& text) {
        const std::string path = (folder_ / name).string();
        BGZF* file = bgzf_open(path.c_str(), "w");
        // The write must take every byte; a short write fails the test, but the file is still
        // closed and its path returned.
        EXPECT_EQ(bgzf_write(file, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        // Closing finishes the BGZF stream, including the end-of-file block that
        // TruncatedBgzipFile later cuts away.
        bgzf_close(file);
        return path;
    }

    fs::path folder_;
};

TEST_F(VcfReading, KeepsBiallelicSnpsAndCountsWhatItSkips) {
    // Seven records, one per rule. Record 10 is a plain biallelic SNP and 20 has two ALT alleles.
    // The three not-SNP cases are 30 (an indel), 40 (a symbolic ALT) and 50 (ALT '.'). Record 60
    // carries only DP, no GT. Record 70 is a lower-case SNP with missing calls and is kept.
    const std::string path = WriteBgzipped(
        "mix.vcf.gz",
        kHeader + "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"D\">\n" + kColumns +
            "\tt1\tt2\tt3\n" + Record(10, "A", "G", "0/0\t0|1\t1") +
            Record(20, "A", "G,T", "0/1\t1/2\t0/0") + Record(30, "AT", "A", "0/1\t0/1\t0/0") +
            Record(40, "A", "<DEL>", "0/1\t0/1\t0/0") + Record(50, "C", ".", "0/0\t0/0\t0/0") +
            "chr1\t60\t.\tA\tG\t.\tPASS\t.\tDP\t3\t4\t5\n" + Record(70, "c", "t", "./.\t.\t1/1"));
    VcfImportSummary summary;
    // The sheet lists the samples in another order than the file's t1, t2, t3.
    const DataSetFields data = LoadVcfFile(path, Sheet({"t3", "t1", "t2"}), {}, summary);
    EXPECT_EQ(summary.recordsRead, 7);
    EXPECT_EQ(summary.snpsKept, 2);
    EXPECT_EQ(summary.multiallelic, 1);
    EXPECT_EQ(summary.notSnp, 3);
    EXPECT_EQ(summary.noGenotype, 1);
    ASSERT_TRUE(data.Snps);
    const SnpMatrix& m = data.Snps->genotypes;
    // File order of the samples; positions from the sheet.
    EXPECT_EQ(data.PosX, (std::vector<double>{1, 2, 0}));
    // Dosage takes the sample first and the kept SNP second. For example, (1, 0) is t2's phased
    // "0|1" at position 10, counted as one ALT copy like an unphased call.
    EXPECT_EQ(m.Dosage(0, 0), 0);
    EXPECT_EQ(m.Dosage(1, 0), 1);
    EXPECT_EQ(m.Dosage(2, 0), 2); // haploid ALT: two copies
    // Both "./." and a lone "." read as missing.
    EXPECT_EQ(m.Dosage(0, 1), kMissingDosage);
    EXPECT_EQ(m.Dosage(1, 1), kMissingDosage);
    EXPECT_EQ(m.Dosage(2, 1), 2);
    // Locus names are chromosome and position joined by a colon, and only kept SNPs get one.
    EXPECT_EQ(data.LocusNames, (std::vector<std::string>{"chr1:10", "chr1:70"}));
}

TEST_F(VcfReading, FiltersLeaveOutAndCount) {
    const std::string path =
        Write("f.vcf", kHeader + kColumns + "\tt1\tt2\tt3\tt4\n" +
                           Record(1, "A", "G", "0/0\t0/0\t0/0\t0/1") + // MAF 1/8
                           Record(2, "A", "G", "./.\t0/0\t1/1\t0/1") + // missing 1/4
                           Record(3, "A", "G", "0/0\t1/1\t0/1\t0/1"));
    // Each filtered record fails one rule only. Record 1 has 1 ALT of 8 alleles, 0.125, below 0.2,
    // and no missing call. Record 2 has 1 of 4 calls missing, 0.25, above 0.2, while its MAF is 3
    // of 6. Record 3 has 4 ALT of 8 alleles and nothing missing, so it is kept.
    VcfReadOptions options;
    options.minMaf = 0.2;
    options.maxMissing = 0.2;
    VcfImportSummary summary;
    const DataSetFields data = LoadVcfFile(path, Sheet({"t1", "t2", "t3", "t4"}), options, summary);
    EXPECT_EQ(summary.snpsKept, 1);
    EXPECT_EQ(summary.belowMinMaf, 1);
    EXPECT_EQ(summary.aboveMaxMissing, 1);
    EXPECT_EQ(data.LocusNames, (std::vector<std::string>{"chr1:3"}));
}

TEST_F(VcfReading, SamplesOutsideTheSheetAreAnErrorUnlessSubset) {
    const std::string path = Write("s.vcf", kHeader + kColumns + "\tt1\tt2\tt3\n" +
                                                Record(1, "A", "G", "0/0\t0/1\t1/1"));
    VcfImportSummary summary;
    try {
        // The file's t2 and t3 are not in the sheet. The sheet's zz, absent from the file, is not
        // part of this message.
        LoadVcfFile(path, Sheet({"t1", "zz"}), {}, summary);
        FAIL() << "no error";
    } catch (const InputError& error) {
        EXPECT_EQ(std::string(error.what()),
                  path + ": 2 sample(s) of the file are not in the sample sheet: 't2' and 't3'; "
                         "add them to the sheet, or give --samples-subset to analyse only the "
                         "sheet's samples");
    }
    VcfReadOptions subset;
    subset.samplesSubset = true;
    // With the subset option, t2 is left out and counted, t1 and t3 are analysed, and zz is listed
    // as a sheet sample the file lacks.
    const DataSetFields data = LoadVcfFile(path, Sheet({"t1", "zz", "t3"}), subset, summary);
    EXPECT_EQ(data.SampleCount, 2);
    EXPECT_EQ(summary.samplesLeftOut, 1);
    EXPECT_EQ(summary.tableSamplesNotInFile, (std::vector<std::string>{"zz"}));
}

// Pooled per population: the same numbers as an allele frequency file
// listing REF and ALT frequencies (ALT count / called alleles).
TEST_F(VcfReading, PooledFrequenciesEqualTheFrequencyFile) {
    // Sheet makes t1 and t2 population A at mean position (0.5, 1), and t3 and t4 population B at
    // (2.5, 5). Record 1: A has 3 ALT of 4 alleles, 0.75; B has only t3's haploid "0", ALT 0,
    // since t4 is missing. Record 2: A has 1 ALT of 4, 0.25; B has t3's "1" and t4's "1/1", all
    // ALT. These are the REF and ALT values in the frequency text below.
    const std::string path = Write("p.vcf", kHeader + kColumns + "\tt1\tt2\tt3\tt4\n" +
                                                Record(1, "A", "G", "0/1\t1/1\t0\t./.") +
                                                Record(2, "A", "G", "0|0\t0/1\t1\t1/1"));
    VcfReadOptions options;
    options.poolPopulations = true;
    VcfImportSummary summary;
    const DataSetFields pooled =
        LoadVcfFile(path, Sheet({"t1", "t2", "t3", "t4"}), options, summary);
    const DataSetFields native = ParseAlleleFrequencyFile("pooled\n2\n2\nchr1:1, 2\nchr1:2, 2\n"
                                                          "1 0.5 1 0.25 0.75\n1 0.5 1 0.75 0.25\n"
                                                          "2 2.5 5 1 0\n2 2.5 5 0 1\n",
                                                          "native.txt");
    EXPECT_EQ(pooled.DataKind, SampleDataKind::Allel);
    EXPECT_EQ(pooled.LocusNames, native.LocusNames);
    EXPECT_EQ(pooled.PosX, native.PosX);
    EXPECT_EQ(pooled.PosY, native.PosY);
    EXPECT_EQ(pooled.AlleleCount, native.AlleleCount);
    // Comparing the cells checks every frequency, not just the table's shape.
    EXPECT_EQ(pooled.AlleleFreq.cells, native.AlleleFreq.cells);
}

TEST_F(VcfReading, ChromosomesAndTagsMissingFromTheHeaderAreAddedAndCounted) {
    // A VCF 4.0 file without ##contig lines, with an INFO tag and a FORMAT
    // tag it does not declare, and a GT it does not declare either.
    const std::string path =
        Write("old.vcf", "##fileformat=VCFv4.0\n" + kColumns + "\tt1\tt2\tt3\n" +
                             "chr1\t5\t.\tA\tG\t.\tPASS\tDP=9\tGT:XQ\t0/1:3\t0/0:4\t1/1:5\n" +
                             "chr1\t7\t.\tA\tG\t.\tPASS\t.\tGT\t0/1\t0/0\t1/1\n" +
                             "chr2\t3\t.\tC\tT\t.\tPASS\t.\tGT\t0/0\t0/1\t1/1\n");
    VcfImportSummary summary;
    const DataSetFields data = LoadVcfFile(path, Sheet({"t1", "t2", "t3"}), {}, summary);
    // All three records are kept despite the undeclared names; the header gaps yield warnings, not
    // errors.
    EXPECT_EQ(summary.snpsKept, 3);
    EXPECT_EQ(data.LocusNames, (std::vector<std::string>{"chr1:5", "chr1:7", "chr2:3"}));
    // One warning for the chromosomes and one for the tags, each counting and naming what the
    // header lacked.
    EXPECT_EQ(data.LoadWarnings,
              (std::vector<std::string>{
                  "2 chromosome(s) not defined in the header ('chr1' and 'chr2'): their records "
                  "were read as bcftools reads them",
                  "3 FORMAT or INFO tag(s) not defined in the header ('INFO/DP', 'FORMAT/GT' and "
                  "'FORMAT/XQ'): read as text, as bcftools reads them"}));
}

// The name doubles as the file name and as the suffix of the generated test name.
struct BadVcfCase {
    const char* name;
    std::string text;
    const char* message; // after "<path>"
};

// Joins the temporary-folder fixture with a parameter, so every case writes its own file in its
// own folder.
class BadVcf : public VcfReading, public ::testing::WithParamInterface<BadVcfCase> {};

TEST_P(BadVcf, OneMessageAndNothingLoaded) {
    const BadVcfCase& c = GetParam();
    const std::string path = Write(std::string(c.name) + ".vcf", c.text);
    VcfImportSummary summary;
    try {
        LoadVcfFile(path, Sheet({"t1", "t2", "t3"}), {}, summary);
        FAIL() << "no error";
    } catch (const InputError& error) {
        // The message must equal the file path followed by the case's text, exactly.
        EXPECT_EQ(std::string(error.what()), path + c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadVcf,
    ::testing::Values(
        BadVcfCase{"Polyploid",
                   kHeader + kColumns + "\tt1\tt2\tt3\n" + Record(5, "A", "G", "0/1\t0/0/1\t1/1"),
                   ", record chr1:5, sample 't2': a call of 3 alleles; only haploid and diploid "
                   "calls can be read; nothing was loaded"},
        BadVcfCase{"AlleleBeyondAlt",
                   kHeader + kColumns + "\tt1\tt2\tt3\n" + Record(5, "A", "G", "0/1\t1/2\t1/1"),
                   ", record chr1:5, sample 't2': the GT names allele 2 but the record has one "
                   "ALT allele; nothing was loaded"},
        BadVcfCase{"GtNotAGenotype",
                   kHeader + kColumns + "\tt1\tt2\tt3\n" + Record(5, "A", "G", "0/1\t0/0\t1/1") +
                       Record(9, "A", "G", "0/1\tA/B\t1/1"),
                   ", record 2 (after chr1:5): the line cannot be read as a record (a malformed "
                   "field, e.g. a GT that is not allele numbers or '.' joined by '/' or '|'); "
                   "nothing was loaded"},
        BadVcfCase{"FormatFieldNotANumber",
                   kHeader + "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Depth\">\n" +
                       kColumns + "\tt1\tt2\tt3\n" +
                       "chr1\t5\t.\tA\tG\t.\tPASS\t.\tGT:DP\t0/1:3\t0/0:x4\t1/1:5\n",
                   ", record 1 (chr1:5), sample 't2': the FORMAT field 'DP' holds 'x4', expected "
                   "whole numbers separated by commas or '.' as its header line declares; nothing "
                   "was loaded"},
        BadVcfCase{"FewerColumns",
                   kHeader + kColumns + "\tt1\tt2\tt3\n" + Record(5, "A", "G", "0/1\t0/0"),
                   ", record 1 (chr1:5): the number of sample columns differs from the number "
                   "of samples the #CHROM line names; nothing was loaded"},
        BadVcfCase{"NoChromLine", kHeader + Record(5, "A", "G", "0/1\t0/0\t1/1"),
                   ": line 4: expected the #CHROM line after the ## header lines, found "
                   "'chr1\t5\t.\tA\tG\t.\tPASS\t.\tGT\t0/1\t0/0\t1/1'"},
        BadVcfCase{"SampleTwice",
                   kHeader + kColumns + "\tt1\tt2\tt1\n" + Record(5, "A", "G", "0/1\t0/0\t1/1"),
                   ": line 4: sample 't1' is named twice in the #CHROM line; sample names must "
                   "be unique"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VcfReading, TruncatedBgzipFile) {
    std::string text = kHeader + kColumns + "\tt1\tt2\tt3\n";
    // 3999 records give well over one 64 KiB BGZF block of text, so halving the compressed file
    // cuts through its data and drops the final end-of-file block.
    for (int p = 1; p < 4000; ++p)
        text += Record(p, "A", "G", "0/1\t0/0\t1/1");
    const std::string path = WriteBgzipped("cut.vcf.gz", text);
    fs::resize_file(path, fs::file_size(path) / 2);
    VcfImportSummary summary;
    try {
        LoadVcfFile(path, Sheet({"t1", "t2", "t3"}), {}, summary);
        FAIL() << "no error";
    } catch (const InputError& error) {
        EXPECT_EQ(std::string(error.what()),
                  path + ": the bgzip file is truncated (its end-of-file block is missing); "
                         "nothing was loaded");
    }
}

} // namespace
} // namespace tolmara::testing

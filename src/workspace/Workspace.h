#pragma once
// The Workspace: the one record that holds what the program knows while it
// runs: the loaded data set, the general settings, the distance classes, the
// analysis options, the results of the last completed run and the state flags
// that gate the menus. Front ends own one Workspace and read and assign its
// fields; loaders, the settings step and the run driver replace whole groups
// at once, so a failed load or an unfinished run never leaves it half-changed.
//
// Storage is 0-based: sample i, locus l, class k of the user are index i-1,
// l-1, k-1 here. Every number shown to a user stays 1-based.
// "Unset" is plain zero or the empty text, as the defaults below give.
//
// Names kept on purpose. Some names and texts look like slips but are what
// users' files, stored results and habits hold, and golden tests pin them:
// the data kinds Allel and Kontinuierlich, the windows' and controls' object
// names (frmGenerel, frmAn_ML, Option1, Text2, Command1, ...) that the
// dialogs carry and the desktop tests find them by (the C++ types and members
// are named after what they show), counts and options held as double
// (ClassCount, PermutationCount, AnalysisOption), flags held as int 0/1
// (NoPermutation, DataLoaded), and every report, dialog and message text in
// double quotes, misspellings included ("band shairing index", "NEI' s
// distance is not definined ... commen!", "Maximum  No. of alleles per
// locus" with two blanks). Do not "correct" them; each verbatim text is
// marked where it is written.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Correction.h"
#include "base/Table.h"
#include "workspace/DistanceMatrix.h"
#include "workspace/SnpMatrix.h"

namespace tolmara {

// Kind of the loaded data, in the vocabulary of the data set and the report.
enum class SampleDataKind { None, Multilocus, Allel, Kontinuierlich, RAPD };
// The same kind in the vocabulary of the menu logic.
enum class MenuKind { None, Multilocus, Allel, Quantitative, Rapd };

// "Multilocus", "Allel", "Kontinuierlich", "RAPD" or "" for None.
const char* DataKindText(SampleDataKind kind);
// "Multilocus", "Allel", "Quantitative", "Rapd" or "" for None.
const char* MenuKindText(MenuKind kind);
MenuKind MenuKindOf(SampleDataKind kind);

// Allele frequencies of population i at locus l: slots 0..AlleleSlots-1 hold
// alleles 1..AlleleSlots (the residual allele of locus l sits at slot
// AlleleCount[l]-1). Slots beyond a locus's own count are 0.
struct FrequencyTable {
    std::size_t populations = 0;
    std::size_t loci = 0;
    std::size_t alleleSlots = 0; // largest allele count in the file plus the residual
    std::vector<double> cells;

    double& operator()(std::size_t i, std::size_t l, std::size_t a) {
        return cells[(i * loci + l) * alleleSlots + a];
    }
    double operator()(std::size_t i, std::size_t l, std::size_t a) const {
        return cells[(i * loci + l) * alleleSlots + a];
    }
    const double* profile(std::size_t i, std::size_t l) const {
        return cells.data() + (i * loci + l) * alleleSlots;
    }
};

// What reading a VCF or BCF file kept and left out, for the JSON results.
struct SnpImportCounts {
    long long RecordsRead = 0;
    long long SnpsKept = 0;
    long long Multiallelic = 0;    // skipped: more than one ALT allele
    long long NotSnp = 0;          // skipped: indel, symbolic allele or no ALT
    long long NoGenotype = 0;      // skipped: no GT
    long long AboveMaxMissing = 0; // left out by --max-missing
    long long BelowMinMaf = 0;     // left out by --min-maf
    int SamplesLeftOut = 0;        // in the file, not in the sheet (--samples-subset)

    bool operator==(const SnpImportCounts&) const = default;
};

// Where an imported data set came from, kept for the JSON results; empty for
// a native file.
struct ImportOrigin {
    std::string SourceFormat;             // "genepop", ..., "genetix" or "vcf"
    std::vector<std::string> SampleNames; // ids of the samples or populations, in data order
    // [locus][code - 1]: the file's own code of each recoded allele (not for
    // VCF, whose alleles are REF = 1 and ALT = 2)
    std::vector<std::vector<std::string>> AlleleCodes;
    std::optional<SnpImportCounts> SnpCounts; // VCF and BCF only
    // Pooled data: the loci (0-based) left out because some population has
    // no typed allele there, so that its allele frequencies are unknown.
    std::vector<int> LociLeftOut;
};

// The files a data set was read from, as the user named them, so that the
// outputs of a run can say where its numbers came from; empty where none.
struct DataSetSource {
    std::string DataFile;
    std::string SampleSheet;
};

// The data set fields, written by the loaders.
struct DataSetFields {
    SampleDataKind DataKind = SampleDataKind::None;
    std::string DataSetName; // first line of the file, whole
    int SampleCount = 0;     // N: individuals, populations or data sets
    int LocusCount = 0;      // multilocus and allele frequency files
    int TraitCount = 0;      // traits or bands
    std::vector<std::string> LocusNames;
    std::vector<std::string> TraitNames; // trait names, or "Frag k" for bands
    // 1 = locus, trait or band k takes part; one entry per locus (multilocus,
    // frequencies) or per trait/band (traits, bands).
    std::vector<int> LocusSelected;
    std::vector<double> PosX; // x or longitude in decimal degrees
    std::vector<double> PosY; // y or latitude in decimal degrees
    Table<double> Allele1;    // [sample][locus] numeric allele code; -1 = missing
    Table<double> Allele2;
    std::vector<int> AlleleCount; // [locus] alleles including the residual allele
    FrequencyTable AlleleFreq;
    Table<double> TraitValues; // [sample][trait]: standardised trait, or band 1/0
    // What the loader read but did not use (data after the announced
    // records), for the user once the file is loaded.
    std::vector<std::string> LoadWarnings;
    ImportOrigin Origin;
    // Multilocus genotypes of biallelic SNPs (VCF/BCF): set instead of
    // Allele1/Allele2, which stay empty; LocusCount, LocusNames and
    // LocusSelected then describe the SNPs. Shared, as it is never changed
    // after loading and may be large.
    std::shared_ptr<const SnpData> Snps;
    // The user's distances between the samples, in data order, replacing
    // those computed from PosX/PosY in every analysis; null for positions.
    // Belongs to the data set: loading another one drops it.
    std::shared_ptr<const DistanceMatrix> UserDistances;
    DataSetSource Source;
};

// How pairs are sorted into distance classes. Width: K classes of one size
// from 0 (the classic layout). Count: K classes of about equal pair counts.
// Limits: the user's upper limits, with one more class beyond the last
// limit when pairs lie there and no cap is set.
enum class ClassSchemeKind { Width, Count, Limits };
// Strict: a pair belongs to class k when lower < d < upper, so a pair on a
// limit or at distance 0 is in no class. Upper: class 1 is [0, U1] and
// class k is (U(k-1), Uk], a distance within 1e-9 relative of a limit
// counting as on it. Count and limits always use the upper rule.
enum class BoundaryRule { Strict, Upper };

struct ClassScheme {
    ClassSchemeKind Kind = ClassSchemeKind::Width;
    BoundaryRule Boundary = BoundaryRule::Strict;
    std::vector<double> Limits; // the user's upper limits (Limits scheme)
    // Pairs beyond the cap are not analysed. 0 = no cap; with
    // MaxDistanceIsFraction it is a share of the largest distance (0.5 = 50 %).
    double MaxDistance = 0;
    bool MaxDistanceIsFraction = false;

    bool operator==(const ClassScheme&) const = default;
};

// Directional analyses: every distance class split by the bearing of its
// pairs, into sectors of 180°/Count centred on 0, 180°/Count, ..., or
// weighted by cos² of the angle to Count evenly spaced directions.
enum class DirectionMode { None, Sectors, Weights };
struct DirectionSettings {
    DirectionMode Mode = DirectionMode::None;
    int Count = 0;        // K sectors (1..36) or directions (2..36)
    bool Compass = false; // show bearings as compass directions (0 = north, clockwise)

    bool operator==(const DirectionSettings&) const = default;
};

// What a run infers across its classes beyond the classic report: the
// correction that marks significance in the summary, the plot and the
// desktop view, the Mantel test and the jackknife over loci.
struct InferenceSettings {
    Correction MarkedCorrection = Correction::Holm;
    bool MantelTest = false;
    bool MantelLogDistance = false; // against ln distance; implies the Mantel test
    bool JackknifeOverLoci = false;
    // The distances [low, high] the slope b of the kinship summary is fitted
    // over; unset: every analysed pair at a distance above 0.
    std::optional<std::pair<double, double>> RegressionRange;
    DirectionSettings Directions{};
};

// General settings, written by the settings dialog or the batch tool.
struct GeneralSettings {
    double CoordKind = 0;        // 1 planar X/Y; any other value great-circle (2 = lon/lat)
    double PermutationCount = 0; // P; 0 while the permutation test is off
    int NoPermutation = 0;       // 1 = permutation test off
    double AlphaPct = 0;         // 100 minus the confidence interval in percent
    double ClassCount = 0;       // K
    double ClassSize = 0;        // width of one class, in the unit of the distance
    int SelectedPick = 0;        // 1-based entry number last clicked in the selected list
    int NotSelectedPick = 0;     // the same for the not-selected list
    ClassScheme Scheme{};        // ClassCount is K of width and count, ClassSize S of width
    InferenceSettings Inference{};
};

// The settings a layout of classes was resolved from. Limits remember them
// so that a run takes the limits of the settings step while these are
// unchanged, rather than resolving them again: equal-count limits cost
// passes over all pairs, and one run should see one set of limits.
struct ClassLayoutInputs {
    double CoordKind = 0;
    double ClassCount = 0;
    double ClassSize = 0;
    ClassScheme Scheme;

    bool operator==(const ClassLayoutInputs&) const = default;
};

// Distance classes: limits and pair counts of the last settings OK or recount.
// ClassUpper of the extra class beyond the user's last limit is +infinity.
struct ClassLimits {
    std::vector<double> ClassLower; // [class]
    std::vector<double> ClassUpper;
    std::vector<double> PairsPerClass;
    BoundaryRule Boundary = BoundaryRule::Strict;
    double MaxDistance = 0;       // the resolved cap; 0 = none
    long long PairsBeyondCap = 0; // position pairs beyond the cap
    long long PairsAtZero = 0;    // position pairs at distance 0
    // What the limits were resolved from; empty once they were set otherwise.
    std::optional<ClassLayoutInputs> ResolvedFrom{};
};

// Options of the analysis dialogs.
struct AnalysisOptions {
    double AnalysisOption = 0;     // measure; meaning per data kind
    double MinAlleleFreq = 0;      // Moran/Geary admission threshold, default 0.05
    double MaxAllelesPerLocus = 0; // largest allele code for Moran/Geary, default 20
    double Ploidy = 0;             // 1 haploid, 2 diploid
    // Alleles in common: a locus where either individual has a missing
    // allele is left out of the pair's mean (as Gregorius does), instead of
    // comparing the missing code like an allele.
    bool SkipUntypedLoci = false;
    // Moran's I and Geary's c: an allele share missing at a locus is the
    // locus mean share over the typed individuals (one typed copy of two
    // gives that copy's share), instead of refusing the run.
    bool FillMissingWithMean = false;
    // Smouse & Peakall's r: report r + 1/(n - 1) (Peakall et al. 2003) with
    // its limits shifted alike, instead of r as defined.
    bool CorrectedR = false;
    // Smouse & Peakall's r: resamples of the bootstrap interval of each
    // class; 0 = none.
    int Bootstraps = 0;
};

// The Mantel test of a run: the correlation between the pair values and the
// distance (or its logarithm) over all analysed pairs, tested with the same
// permutations as the classes. Null values come with a note saying why.
struct MantelResults {
    bool Run = false;
    bool LogDistance = false;
    std::optional<double> R;
    std::optional<double> Slope;     // of the pair values on the distance
    std::optional<double> SlopeLog;  // of the pair values on ln distance
    long long Pairs = 0;             // pairs the correlation is taken over
    long long ZeroDistancePairs = 0; // left out of the logarithm
    std::string Note;
    std::vector<double> PermutedR; // one per permutation, in permutation order
};

// The jackknife over loci (traits, bands): standard errors of the class
// values, the reference value and the Mantel r from the statistic
// recomputed with each locus left out. A null error comes with the note.
struct JackknifeResults {
    bool Run = false;
    int Loci = 0;                               // loci with a defined leave-one-out value
    std::vector<std::optional<double>> ClassSE; // [class]
    std::optional<double> ReferenceSE;
    std::optional<double> MantelRSE;
    std::string Note;
    // With the kinship summary: the errors of F1, b and Sp.
    std::optional<double> F1SE;
    std::optional<double> BSE;
    std::optional<double> SpSE;
};

// The summary of fine-scale spatial genetic structure of a kinship run
// (Vekemans & Hardy 2004): F1, the mean kinship of class 1; b, the
// least-squares slope of the pairwise kinship on ln distance over the pairs
// with a value at a distance above 0 (within the regression range when one
// is given); Sp = -b / (1 - F1). Null values come with a note saying why.
struct FsgsResults {
    bool Run = false;
    std::string Estimator;                    // "Loiselle (Nason)" or "Ritland"
    std::string BiasTerm;                     // the small-sample term
    std::vector<std::string> LociUsed;        // polymorphic selected loci
    std::vector<std::string> LociMonomorphic; // selected loci left out
    std::vector<double> PairsUsed;            // [class] pairs with a value
    std::optional<double> F1;
    std::optional<double> B;
    std::optional<double> A;  // intercept of the fit
    std::optional<double> R2; // of the fit
    std::optional<double> Sp;
    long long RegressionPairs = 0;
    long long PairsAtZero = 0; // pairs with a value at distance 0, left out of the fit
    std::optional<std::pair<double, double>> Range;
    std::string Note;
    // b and Sp of every permutation, in permutation order (NaN: undefined);
    // empty when they were not computed.
    std::vector<double> PermutedB;
    std::vector<double> PermutedSp;
};

// Smouse & Peakall's autocorrelation coefficient r of a run: what the
// distance rule filled in, the reference E, whether the values are given
// corrected (r + 1/(n - 1), limits and reference shifted alike), and the
// bootstrap interval of each class (pairs of the class resampled with the
// covariance matrix fixed).
struct AutocorrelationResults {
    bool Run = false;
    bool Corrected = false;
    double Expected = 0;                          // E = -1/(n - 1) of r as defined
    long long InterpolatedCells = 0;              // pair-locus cells given the locus mean
    std::vector<std::string> UntypedIndividuals;  // untyped at every selected locus
    bool GeneticVariation = true;                 // false: every pair alike, r has no value
    int Bootstraps = 0;                           // B asked for; 0 without the bootstrap
    std::vector<std::optional<double>> BootLower; // [class]
    std::vector<std::optional<double>> BootUpper;
    std::vector<int> BootUsed;             // B': resamples with a value
    std::vector<double> DistinctResamples; // C(2m - 1, m); +infinity beyond a double
};

// Results of the last completed run. A run fills a fresh Results and the
// run driver moves it into the Workspace only when the run completed, so the
// fields below always belong together and to one run.
// One direction of a directional run: the classes of the run, each with the
// pairs of this direction. Angles in degrees in the convention of the
// bearings (0 = x axis, counter-clockwise); a sector covers [From, To)
// modulo 180, a weighted direction has From = To = Centre.
struct DirectionResults {
    double Centre = 0;
    double From = 0;
    double To = 0;
    // Pairs of the class in this sector; with weights, all its pairs with a
    // bearing.
    std::vector<double> PairsPerClass;
    std::vector<double> WeightSum; // Σ w per class; weights only
    std::vector<double> Observed;
    std::vector<std::uint8_t> NoValue; // 1 = no value (no pair, Σ w = 0)
    Table<double> PermStats;           // [permutation][class], each column sorted ascending
    std::vector<double> CILower;
    std::vector<double> CIUpper;
    std::vector<double> PAboveUpper;
    std::vector<double> PBelowLower;
};

// The directional analysis of a run; Mode None when it had none.
struct DirectionalResults {
    DirectionMode Mode = DirectionMode::None;
    bool Compass = false;
    // Pairs of the classes without a bearing (coincident positions, and for
    // longitude/latitude antipodal points or a midpoint at a pole).
    long long PairsNoBearing = 0;
    std::vector<DirectionResults> List;
};

struct Results {
    // What the run was computed from, so outputs describe this run even when
    // the settings were edited afterwards.
    SampleDataKind DataKind = SampleDataKind::None;
    double AnalysisOption = 0;
    std::string DataSetName;
    int SampleCount = 0;
    double PermutationCount = 0; // as set in the general settings (0 with the test off)
    int NoPermutation = 0;
    double AlphaPct = 0;
    double CoordKind = 1;
    std::uint64_t Seed = 0; // seed of the permutation streams

    int ClassCount = 0; // classes every per-class array below holds
    std::vector<double> ClassLower;
    std::vector<double> ClassUpper;
    std::vector<double> PairsPerClass;
    std::vector<double> Observed;
    // 1 = the class has no defined value (no pairs, or a zero denominator);
    // Observed holds 0 there, as the report prints it.
    std::vector<std::uint8_t> NoValue;
    double ReferenceValue = 0;

    int PermutationsDone = 0; // P when the test ran; 0 with the test off
    Table<double> PermStats;  // [permutation][class], each class column sorted ascending
    std::vector<double> CILower;
    std::vector<double> CIUpper;
    // Share of permutation values strictly below the observed value and one
    // minus it; the outputs write them with three decimals. Empty with the
    // test off.
    std::vector<double> PAboveUpper;
    std::vector<double> PBelowLower;

    long long LeftOutPairs = 0; // pairs without a value (no locus typed in both)
    // Genotypes (individual and selected locus) with a missing allele whose
    // shares were filled with the locus mean; null when not filled.
    std::optional<long long> FilledGenotypes;

    // How the classes were formed, and what each holds. The diagnostics are
    // NaN for a class without pairs; ParticipationPct is 0 to 100.
    ClassSchemeKind Scheme = ClassSchemeKind::Width;
    BoundaryRule Boundary = BoundaryRule::Strict;
    double MaxDistance = 0; // resolved cap; 0 = none
    long long PairsBeyondCap = 0;
    long long PairsAtZero = 0;
    // Pairs within the cap beyond the last limit, in no class (0 without a
    // cap, where the classes end the analysed range).
    long long PairsInNoClass = 0;
    std::vector<double> MeanDistance;
    std::vector<double> MinDistance;
    std::vector<double> MaxDistanceInClass;
    std::vector<double> ParticipationPct;
    std::vector<double> ParticipationCv;
    // Where spatial structure fades: the value the class values cross (the
    // reference of the correlograms, the all-pairs mean of the distograms)
    // and whether they start above it (similarity-like measures) or below.
    double CrossingReference = 0;
    bool SimilarityLike = false;

    // The correction that marks significance in the outputs of this run.
    Correction MarkedCorrection = Correction::Holm;
    MantelResults Mantel;
    JackknifeResults Jackknife;
    FsgsResults Fsgs;
    DirectionalResults Directions;
    AutocorrelationResults Autocorrelation;

    // Where the numbers came from: the files read (the distance matrix
    // empty with positions), the names of the loci (traits, bands) not
    // selected, and when the run finished (UTC, ISO 8601).
    DataSetSource Source;
    std::string DistanceMatrixFile;
    std::vector<std::string> LeftOut;
    std::string RunDate;
};

// State flags that record how far the user has come.
struct StateFlags {
    int DataLoaded = 0;
    int SettingsDone = 0;
    int ResultsReady = 0;
    MenuKind MenuDataKind = MenuKind::None;
    int MenuSettingsDone = 0;
    int RunCompleted = 0;
};

struct Workspace {
    DataSetFields Data;
    GeneralSettings Settings;
    ClassLimits Classes;
    AnalysisOptions Options;
    Results Result;
    StateFlags Flags;
};

} // namespace tolmara

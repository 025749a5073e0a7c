/*
 * Declares every option of tolmara-cli on a CLI11 app, binding each to a field of RawOptions, and
 * supplies the help text around them. DeclareOptions is the single entry point: it calls the
 * per-group Declare functions in a fixed order. The fields of raw are written only when the app is
 * later parsed. The help for --kind and --measure, and KindNames and MeasureNames, are built from
 * KindChoices, so a new kind or measure appears in the text without editing it. The defaults the
 * help prints come from the run's constants through DefaultText.
 */
#include "cli/OptionDeclarations.h"

#include "analyses/RunSettings.h"

#include <cstdio>
#include <memory>

namespace tolmara::cli {

namespace {

// Puts ", " between names and " or " before the last one: {"a", "b", "c"} gives "a, b or c", {"a",
// "b"} gives "a or b", a single name stands alone, and an empty list gives an empty string.
std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

// Writes one indented line per kind, its name and then its description, in the order KindChoices
// returns them. The result opens the help of --kind, and DeclareDataOptions appends the import
// defaults to it.
std::string KindHelp() {
    std::string text = "Kind of the data file:";
    for (const KindChoice& kind : KindChoices()) {
        text += std::string("\n  ") + kind.name + ": " + kind.description;
    }
    return text;
}

// A default as the help prints it: 95, 0.05.
std::string DefaultText(double value) {
    // %g drops trailing zeros and keeps at most six significant digits, so 95.0 prints as "95" and
    // 0.05 as "0.05", while a million would print as "1e+06". Any %g form of a double fits in 32
    // characters.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Like KindHelp, but each kind's line lists its measures through MeasureNames, so the help shows
// which measures belong to which kind. Nothing in this declaration ties the value of --measure to
// the kind.
std::string MeasureHelp() {
    std::string text = "The measure, by kind:";
    for (const KindChoice& kind : KindChoices()) {
        text += std::string("\n  ") + kind.name + ": " + MeasureNames(kind);
    }
    return text;
}

// CLI11's usage line would read "[OPTIONS] DATAFILE"; the two options every
// run needs belong in it.
class HelpFormatter : public CLI::Formatter {
  public:
    // Returns the same fixed line whatever the app and name passed in, so this text has to be
    // changed by hand if --kind or --measure stop being the two options named in it.
    std::string make_usage(const CLI::App*, std::string) const override {
        return "Usage: tolmara-cli [--kind KIND] --measure MEASURE [options] DATAFILE\n";
    }
};

// The program's name, description and help layout.
void DeclareProgram(CLI::App& app) {
    app.name("tolmara-cli");
    app.description("Analyses the spatial structure of genetic or phenotypic data: one analysis\n"
                    "of one data file, with the same rules as the desktop program.\n");
    // The app keeps shared ownership of the formatter, so the local pointer may go out of scope. A
    // column width of 30 is the space for the option names; the descriptions below carry their own
    // line breaks so that they fit beside it. The label "(required)" replaces CLI11's REQUIRED.
    auto formatter = std::make_shared<HelpFormatter>();
    formatter->column_width(30);
    formatter->label("REQUIRED", "(required)");
    app.formatter(formatter);
}

// What is analysed: the kind, the measure and the data file.
void DeclareDataOptions(CLI::App& app, RawOptions& raw) {
    // --kind is not marked required, because imported genotypes fall back to multilocus; whether a
    // kind was needed is known only once the data file has been read.
    app.add_option("--kind", raw.kind,
                   KindHelp() + "\nRequired for native files; imported genotypes are\n"
                                "multilocus by default, frequencies pools them per\n"
                                "population")
        ->type_name("KIND");
    app.add_option("--measure", raw.measure, MeasureHelp())->type_name("MEASURE")->required();
    // DATAFILE is the only positional argument. An empty type name keeps the help from printing a
    // placeholder after it. With --measure it is one of the two required entries, so CLI11 rejects
    // a command line that lacks either one.
    app.add_option("DATAFILE", raw.dataFile, "The data file")->type_name("")->required();
}

// Reading other programs' files, sample sheets, VCF filters and distance
// matrices.
void DeclareImportOptions(CLI::App& app, RawOptions& raw) {
    // The type name only lists the accepted words in the help. No check is attached to this option
    // or to the ranges given for the VCF filters below, so CLI11 itself accepts any value for
    // them.
    app.add_option("--format", raw.format,
                   "Format of the data file: native, or genotypes of\n"
                   "Genepop, GenAlEx (CSV/tab text), SPAGeDi, FSTAT,\n"
                   "STRUCTURE or GENETIX, or SNPs in a VCF (plain or\n"
                   "bgzipped) or BCF file. Default: recognised from\n"
                   "the content (VCF/BCF also from the names .vcf,\n"
                   ".vcf.gz, .bcf; STRUCTURE only with a row of marker\n"
                   "names)")
        ->type_name("native|genepop|genalex|spagedi|fstat|structure|genetix|vcf");
    app.add_option("--structure-columns", raw.structureColumns,
                   "STRUCTURE: the columns before the genotypes, in\n"
                   "order: label, pop, or skip (PopFlag, LocData and\n"
                   "others). Default: inferred when the file has a row\n"
                   "of marker names (label, pop, then skip)")
        ->type_name("label,pop,skip,...");
    // In the default 'id' matching, each sheet row is paired with a sample of the file by its id.
    // --match-samples order instead pairs row k with sample k, for files whose ids repeat.
    app.add_option("--samples", raw.samples,
                   "Sample sheet of an imported file (CSV or tab text:\n"
                   "id, pop, x and y or lon and lat), matched by id;\n"
                   "required for VCF")
        ->type_name("SHEET");
    app.add_option("--match-samples", raw.matchSamples,
                   "How the sheet's rows find the file's samples: id,\n"
                   "or order (row k is sample k of the file, for files\n"
                   "whose ids repeat, e.g. named by population).\n"
                   "Default: id")
        ->type_name("id|order");
    app.add_flag("--samples-subset", raw.samplesSubset,
                 "VCF: analyse only the sheet's samples; samples of\n"
                 "the file not in the sheet are left out and counted\n"
                 "(without it they are an error)");
    app.add_option("--min-maf", raw.minMaf,
                   "VCF: leave out SNPs whose minor allele frequency\n"
                   "over the analysed samples is below F; 0 to 0.5.\n"
                   "Default: 0 (none left out)")
        ->type_name("F");
    app.add_option("--max-missing", raw.maxMissing,
                   "VCF: leave out SNPs with a share of missing calls\n"
                   "above F; 0 to 1. Default: none left out")
        ->type_name("F");
    app.add_option("--regions", raw.regions,
                   "VCF: read only these regions, chr or chr:from-to\n"
                   "separated by commas (1-based, inclusive); needs an\n"
                   "index of the file (bcftools index)")
        ->type_name("chr:from-to,...");
    app.add_option("--distances", raw.distances,
                   "Distances between the samples from a square matrix\n"
                   "(CSV or blank-separated, optionally with sample names\n"
                   "in a header row and first column) instead of the\n"
                   "positions")
        ->type_name("FILE");
    app.add_option("--export-native", raw.exportNative,
                   "Write the loaded data as a native file of the\n"
                   "kind (multilocus or frequencies) to FILE")
        ->type_name("FILE");
}

// Distances and distance classes.
void DeclareClassOptions(CLI::App& app, RawOptions& raw) {
    // The class options depend on each other only through their help texts: --classes and
    // --class-size serve the width scheme, --limits the limits scheme, and --boundary applies to
    // width only. No excludes or needs link them here.
    app.add_option("--coords", raw.coords,
                   "planar: X/Y co-ordinates, distances in their unit;\n"
                   "geographic: longitude and latitude in decimal\n"
                   "degrees, great-circle distances in km.\n"
                   "Default: planar")
        ->type_name("planar|geographic");
    // The default shown is printed from the same constant kDefaultClassCount that is included from
    // RunSettings.h, so the help follows any change to that constant.
    app.add_option("--classes", raw.classes,
                   "Number of distance classes. Default: " + DefaultText(kDefaultClassCount))
        ->type_name("K");
    app.add_option("--class-size", raw.classSize,
                   "Width of one distance class, in the unit of the\n"
                   "distance. Default: the largest pair distance / 15,\n"
                   "rounded to two decimals")
        ->type_name("S");
    app.add_option("--class-scheme", raw.classScheme,
                   "width: K classes of one size (--classes,\n"
                   "--class-size); count: K classes of about equal\n"
                   "pair counts; limits: the upper limits of --limits.\n"
                   "Default: width")
        ->type_name("width|count|limits");
    app.add_option("--limits", raw.limits,
                   "Upper class limits for --class-scheme limits,\n"
                   "comma-separated and increasing; pairs beyond the\n"
                   "last form one more class unless a cap is set")
        ->type_name("L1,L2,...");
    // One text argument covers both forms: a distance such as 120, or a share of the largest
    // distance such as 50%. Telling the two apart is left to whatever reads raw.maxDistance.
    app.add_option("--max-distance", raw.maxDistance,
                   "Pairs farther apart than D are not analysed;\n"
                   "D, or a percentage of the largest distance (50%).\n"
                   "Default: no cap")
        ->type_name("D|P%");
    app.add_option("--boundary", raw.boundary,
                   "strict: a pair on a limit or at distance 0 is in\n"
                   "no class; upper: class 1 is [0, U1], class k is\n"
                   "(U(k-1), Uk]. width only; count and limits always\n"
                   "use upper. Default: strict")
        ->type_name("strict|upper");
    app.add_flag("--file-classes", raw.fileClasses,
                 "Use the distance classes a SPAGeDi file gives on\n"
                 "its second line: its upper limits, or its number of\n"
                 "classes of about equal pair counts");
}

// The permutation test.
void DeclareTestOptions(CLI::App& app, RawOptions& raw) {
    // --permutations and --no-permutation are two independent fields; nothing here says which one
    // wins when both are given.
    app.add_option("--permutations", raw.permutations,
                   "Number of permutations of the test. Default: " +
                       DefaultText(kDefaultPermutations))
        ->type_name("P");
    app.add_flag("--no-permutation", raw.noPermutation, "Switch the permutation test off");
    app.add_option("--confidence", raw.confidence,
                   "Confidence interval in percent. Default: " + DefaultText(kDefaultConfidencePct))
        ->type_name("C");
}

// What of the data takes part: loci left out, ploidy, alleles, missing data.
void DeclareDataSelectionOptions(CLI::App& app, RawOptions& raw) {
    // Each --skip takes exactly one argument and no extra ones, so a DATAFILE that follows it is
    // not taken as a second value. take_all keeps the values of every repeated --skip instead of
    // only the last.
    app.add_option("--skip", raw.skip,
                   "Loci, traits or bands left out: comma-separated\n"
                   "1-based numbers or names; bands are named\n"
                   "\"Frag 1\", \"Frag 2\", ... Default: none")
        ->type_name("LIST")
        ->type_size(1)
        ->expected(1)
        ->take_all()
        ->allow_extra_args(false);
    app.add_option("--ploidy", raw.ploidy,
                   "multilocus: 1 haploid, 2 diploid. Default: " + DefaultText(kDefaultPloidy))
        ->type_name("1|2");
    app.add_option("--min-allele-freq", raw.minAlleleFreq,
                   "multilocus moran and geary: alleles less frequent\n"
                   "than F are left out; 0 to 1. Default: " +
                       DefaultText(kDefaultMinAlleleFreq))
        ->type_name("F");
    app.add_option("--max-alleles", raw.maxAlleles,
                   "multilocus moran and geary: largest allele code\n"
                   "taken into account. Default: " +
                       DefaultText(kDefaultMaxAlleles))
        ->type_name("A");
    // One option serves two families of measures with different words: compare and skip apply to
    // the multilocus common measures, mean to moran and geary. Which word is valid therefore
    // depends on the measure, and nothing here checks it.
    app.add_option("--missing", raw.missing,
                   "multilocus common: 'compare' counts the missing\n"
                   "code -1 like an allele two individuals can share;\n"
                   "'skip' leaves a locus with a missing allele in\n"
                   "either individual out of the pair's mean, as\n"
                   "gregorius does. Default: compare.\n"
                   "multilocus moran and geary: 'mean' fills a missing\n"
                   "allele share with the locus mean share of the typed\n"
                   "individuals (one typed copy: that copy's share);\n"
                   "this shrinks the variance. Default: refuse loci\n"
                   "with missing alleles")
        ->type_name("compare|skip|mean");
}

// The random stream and the threads.
void DeclareRunOptions(CLI::App& app, RawOptions& raw) {
    app.add_option("--seed", raw.seed,
                   "Random seed, a whole number from 0 to 2^53-1\n"
                   "(9007199254740991). Default: one is drawn and\n"
                   "printed on stderr (\"seed: 1234567\") so that the\n"
                   "run can be repeated")
        ->type_name("S");
    app.add_option("--threads", raw.threads,
                   "Worker threads; the results do not depend on it.\n"
                   "Default: all cores")
        ->type_name("T");
}

// Where the results go.
void DeclareOutputOptions(CLI::App& app, RawOptions& raw) {
    // The merge subcommand accepts --report, --csv, --json and --plot and checks them with the
    // merged run's command line, so renaming any of these four also changes what merge accepts.
    app.add_option("--report", raw.report,
                   "Write the text report to FILE ('-' = standard\n"
                   "output). Default: standard output when no other\n"
                   "output is asked for")
        ->type_name("FILE");
    app.add_option("--csv", raw.csv, "Write the CSV file to FILE ('-' = standard output)")
        ->type_name("FILE");
    app.add_option("--json", raw.json,
                   "Write the results at full precision as JSON to\n"
                   "FILE ('-' = standard output)")
        ->type_name("FILE");
    app.add_option("--plot", raw.plot,
                   "Draw the correlogram or distogram with its\n"
                   "permutation envelope into FILE; the extension\n"
                   "names the format: .svg, .png or .pdf")
        ->type_name("FILE");
    // The default of --plot-at depends on --class-scheme (mean for count, middle otherwise), so no
    // fixed CLI11 default is set here.
    app.add_option("--plot-at", raw.plotAt,
                   "Where each class's point stands in the plot: the\n"
                   "middle of its limits or the mean distance of its\n"
                   "pairs. Default: mean for --class-scheme count,\n"
                   "else middle")
        ->type_name("middle|mean");
    app.add_option("--summary", raw.summary,
                   "Write a readable summary to FILE ('-' = standard\n"
                   "output): the settings, each class with its p-values\n"
                   "raw and corrected, the Mantel test, Oden's\n"
                   "criterion and the x-intercept")
        ->type_name("FILE");
    app.add_option("--table", raw.table,
                   "Write one CSV row per class with every value of\n"
                   "the JSON results to FILE ('-' = standard output)")
        ->type_name("FILE");
    app.add_option("--correction", raw.correction,
                   "Correction for testing many classes that marks\n"
                   "significance in the summary, the table and the plot.\n"
                   "Default: holm")
        ->type_name("none|bonferroni|holm|progressive");
}

// Statistics beyond the classes' values.
void DeclareStatisticsOptions(CLI::App& app, RawOptions& raw) {
    // --mantel-log implies --mantel only according to its help; the two flags set separate fields,
    // and no link between them is declared.
    app.add_flag("--mantel", raw.mantel,
                 "Mantel test of the pair values against the distance,\n"
                 "with the same permutations as the classes");
    app.add_flag("--mantel-log", raw.mantelLog,
                 "Mantel test against ln distance (pairs at distance 0\n"
                 "left out); implies --mantel");
    app.add_flag("--jackknife", raw.jackknife,
                 "Jackknife over loci (traits, bands): standard errors\n"
                 "of the class values, the reference and the Mantel r\n"
                 "from the run repeated with each one left out");
    app.add_option("--regression-range", raw.regressionRange,
                   "Kinship (loiselle, ritland): fit the slope b of the\n"
                   "summary on the pairs at distances DMIN to DMAX only.\n"
                   "Default: every pair at a distance above 0")
        ->type_name("DMIN,DMAX");
    // The ranges of K, 1..36 for --directions and 2..36 for --bearing-weights, appear only in the
    // help. --directions 1 is the ordinary analysis without sectors.
    app.add_option("--directions", raw.directions,
                   "Directional analysis: split each class into K\n"
                   "sectors of 180/K degrees centred on 0, 180/K, ...\n"
                   "by the bearing of its pairs (K = 1..36; 1 = the\n"
                   "ordinary analysis), every cell tested with the same\n"
                   "permutations (user guide: Directions)")
        ->type_name("K");
    app.add_option("--bearing-weights", raw.bearingWeights,
                   "Directional analysis: weight every pair of a class by\n"
                   "cos² of the angle between its bearing and each of K\n"
                   "directions 0, 180/K, ... (K = 2..36)")
        ->type_name("K");
    app.add_flag("--compass", raw.compass,
                 "Show the directions as compass bearings (0 = north,\n"
                 "clockwise) instead of 0 = x axis or east,\n"
                 "counter-clockwise");
    app.add_flag("--r-corrected", raw.rCorrected,
                 "Smouse & Peakall's r (smouse-peakall): report\n"
                 "r_corr = r + 1/(n - 1) (Peakall et al. 2003), with\n"
                 "its envelope and bootstrap limits shifted alike;\n"
                 "the reference E = -1/(n - 1) becomes 0");
    app.add_option("--bootstrap", raw.bootstrap,
                   "Smouse & Peakall's r: B resamples of each class's\n"
                   "pairs (with replacement, C fixed) give error bars\n"
                   "about r at the confidence of --confidence. Pairs\n"
                   "that share an individual are not independent,\n"
                   "which the pair bootstrap ignores: the bars are\n"
                   "narrower than they should be. Default: off")
        ->type_name("B");
}

// Other ways of running: the pairs list, no progress, shards, pair blocks.
void DeclareModeOptions(CLI::App& app, RawOptions& raw) {
    app.add_flag("--pairs", raw.pairs,
                 "Print the number of sample pairs per distance\n"
                 "class on standard output");
    app.add_flag("--quiet", raw.quiet,
                 "No progress display (warnings and a drawn seed\n"
                 "still go to stderr)");
    // --shard needs --seed and --partial, and --pair-blocks matters with --shard, but these needs
    // are only written in the help. CLI11 therefore accepts --shard on its own.
    app.add_option("--shard", raw.shard,
                   "Run only shard K of N of the permutations (K = 1..N)\n"
                   "and write them to --partial; needs --seed. Join the\n"
                   "shards with 'tolmara-cli merge' (docs/cluster.md)")
        ->type_name("K/N");
    app.add_option("--partial", raw.partial, "The partial result file of --shard")
        ->type_name("FILE");
    app.add_flag("--pair-blocks", raw.pairBlocks,
                 "Pair-block mode for data sets larger than one\n"
                 "memory: no class index; with --shard, each shard\n"
                 "holds a range of blocks of pairs and runs every\n"
                 "permutation over them (docs/cluster.md)");
    // The version text is "tolmara-cli " followed by TOLMARA_VERSION. CLI11 handles --version
    // itself instead of writing a field of raw.
    app.set_version_flag("--version", std::string("tolmara-cli ") + TOLMARA_VERSION,
                         "Print the version and exit");
}

// The exit statuses, the locale and examples under the options.
void DeclareFooter(CLI::App& app) {
    // The sentence on the decimal symbol describes the order of variables that NumericLocaleName
    // follows. The examples use only options declared in this file. The last example gives no
    // --kind and relies on the default for imported genotypes.
    app.footer("Exit status: 0 success; 1 unusable data, a failed or cancelled analysis, or an\n"
               "output that cannot be written; 2 a command line that cannot be used.\n"
               "The decimal symbol of the report, the CSV file and the pairs list follows the\n"
               "locale named by LC_ALL, LC_NUMERIC or LANG.\n"
               "\n"
               "Examples:\n"
               "  tolmara-cli --kind multilocus --measure gregorius examples/genotypes.txt\n"
               "  tolmara-cli --kind frequencies --measure nei --coords geographic --seed 42 \\\n"
               "      --report nei.txt --csv nei.csv examples/frequencies.txt\n"
               "  tolmara-cli --kind multilocus --measure moran --classes 6 --class-size 200 \\\n"
               "      --skip 3,PGI-B --permutations 999 --json moran.json --plot moran.svg \\\n"
               "      examples/genotypes.txt\n"
               "  tolmara-cli --kind bands --measure tanimoto --coords geographic \\\n"
               "      --no-permutation --pairs examples/bands.txt\n"
               "  tolmara-cli --measure gregorius --samples examples/snps-samples.csv \\\n"
               "      --min-maf 0.05 examples/snps.vcf.gz");
}

} // namespace

// Lists every kind's name in KindChoices order, joined as in JoinNames: three kinds a, b and c
// give "a, b or c".
std::string KindNames() {
    std::vector<std::string> names;
    for (const KindChoice& kind : KindChoices())
        names.emplace_back(kind.name);
    return JoinNames(names);
}

// Lists one kind's measures in the order of kind.measures, joined the same way. MeasureHelp prints
// one such list per kind.
std::string MeasureNames(const KindChoice& kind) {
    std::vector<std::string> names;
    for (const MeasureChoice& measure : kind.measures)
        names.emplace_back(measure.name);
    return JoinNames(names);
}

// Descriptions carry their own line breaks: this CLI11 does not wrap.
void DeclareOptions(CLI::App& app, RawOptions& raw) {
    // CLI11 keeps references to the fields of raw and writes them during parsing, so raw must
    // outlive every parse of app. The order of these calls is the order in which the options are
    // declared and listed in the help. The footer comes last so that it stands under every option
    // group.
    DeclareProgram(app);
    DeclareDataOptions(app, raw);
    DeclareImportOptions(app, raw);
    DeclareClassOptions(app, raw);
    DeclareTestOptions(app, raw);
    DeclareDataSelectionOptions(app, raw);
    DeclareRunOptions(app, raw);
    DeclareOutputOptions(app, raw);
    DeclareStatisticsOptions(app, raw);
    DeclareModeOptions(app, raw);
    DeclareFooter(app);
}

} // namespace tolmara::cli

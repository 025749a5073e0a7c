// FSTAT data file (.dat): a line of four whole numbers, "np nl nu nd" (the
// number of populations, of loci, the highest allele code and the digits
// per allele, 1 to 3); the locus names, one per line; then one line per
// individual: its population number and one genotype per locus, the codes
// of its alleles written with nd digits each and run together ("0409"),
// 0 (or all zeros) for not typed; a leading zero may be left out ("409").
// A file whose genotypes all have at most nd digits is haploid.
// Individuals have no names: each is called "<population>-<rank>", its
// rank counted within its population in file order.

#include "input/Importers.h"
#include "input/InputError.h"
#include "input/ListDirectedReader.h"
#include "input/TextLines.h"

#include <algorithm>
#include <map>

namespace tolmara {

namespace {

std::string Quoted(std::string_view text) {
    return ListDirectedReader::QuotedForMessage(text);
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number of up to 9 digits, or -1.
int SmallNumber(std::string_view text) {
    // At most nine digits keeps the value below 10^9, inside int. Empty, signed or non-digit text
    // gives -1.
    if (!AllDigits(text) || text.size() > 9)
        return -1;
    int value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    return value;
}

class FstatReader {
  public:
    // Blank lines are dropped, so lines_[0] is the header and lines_[1] to lines_[loci_] are the
    // locus names, whatever blanks sit between them. Each TextLine keeps its line number in the
    // file for messages.
    FstatReader(std::string_view text, const std::string& fileName) : fileName_(fileName) {
        for (const TextLine& line : SplitTextLines(text)) {
            if (!IsBlankText(line.text))
                lines_.push_back(line);
        }
    }

    ImportedGenotypes Read();

  private:
    [[noreturn]] void Fail(int line, const std::string& text) const {
        throw InputError(fileName_ + ", line " + std::to_string(line) + ": " + text);
    }
    void ReadHeader();
    void ReadIndividual(const TextLine& line, std::map<int, int>& ranks);
    void StoreGenotype(std::string_view token, int line, std::size_t locus);
    void SplitAlleles();

    std::string fileName_;
    std::vector<TextLine> lines_;
    ImportedGenotypes genotypes_;
    std::vector<int> populationNumbers_; // per sample
    int populations_ = 0;
    int loci_ = 0;
    int digits_ = 0;
    std::vector<int> values_; // the genotypes as numbers, [sample][locus]
    bool twoAlleles_ = false; // some genotype has more digits than one allele
    // Allele codes per [sample][locus], filled by SplitAlleles and moved into the result's tables.
    std::vector<int> allele1_;
    std::vector<int> allele2_;
};

void FstatReader::ReadHeader() {
    if (lines_.empty())
        Fail(1, "expected the four numbers np nl nu nd, found the end of the file");
    const TextLine& first = lines_.front();
    const std::vector<std::string_view> words = BlankSeparatedWords(first.text);
    std::vector<int> numbers;
    for (const std::string_view word : words)
        numbers.push_back(SmallNumber(word));
    // All four words must be whole numbers; SmallNumber's -1 marks any that is not.
    if (words.size() != 4 || std::count(numbers.begin(), numbers.end(), -1) > 0) {
        Fail(first.number, "expected four whole numbers: populations, loci, highest allele code "
                           "and digits per allele, found " +
                               Quoted(TrimBlanks(first.text)));
    }
    populations_ = numbers[0];
    loci_ = numbers[1];
    digits_ = numbers[3];
    if (populations_ < 1 || loci_ < 1)
        Fail(first.number, "expected at least one population and one locus, found " +
                               Quoted(TrimBlanks(first.text)));
    if (digits_ < 1 || digits_ > 3) {
        Fail(first.number, "expected 1, 2 or 3 digits per allele (the fourth number), found " +
                               std::to_string(digits_));
    }
    // The header and loci_ name lines must exist: with loci_ = 3, at least four non-blank lines.
    if (lines_.size() < static_cast<std::size_t>(loci_) + 1) {
        Fail(lines_.back().number, "expected " + std::to_string(loci_) +
                                       " locus names, one per line, found the end of the file");
    }
    for (int l = 1; l <= loci_; ++l)
        genotypes_.locusNames.emplace_back(TrimBlanks(lines_[static_cast<std::size_t>(l)].text));
}

void FstatReader::StoreGenotype(std::string_view token, int line, std::size_t locus) {
    const std::size_t d = static_cast<std::size_t>(digits_);
    // A genotype holds at most two alleles of digits_ digits each. With digits_ = 2, "0409" and
    // "409" pass and "12345" is refused.
    if (!AllDigits(token) || token.size() > 2 * d) {
        Fail(line, "expected the genotype at locus " + Quoted(genotypes_.locusNames[locus]) +
                       " as digits, " + std::to_string(digits_) + " per allele (up to " +
                       std::to_string(2 * digits_) + " for two alleles), found " + Quoted(token));
    }
    // Split once the whole file shows whether any genotype holds two
    // alleles: written as a number, "0409" loses its leading zero.
    values_.push_back(SmallNumber(token));
    // One token longer than digits_ makes the whole file diploid, tokens written shorter included.
    twoAlleles_ = twoAlleles_ || token.size() > d;
}

void FstatReader::SplitAlleles() {
    int unit = 1;
    for (int k = 0; k < digits_; ++k)
        unit *= 10;
    // Both 0 and an all-zero genotype parse to 0 and become kMissingAllele.
    const auto code = [](int value) { return value == 0 ? kMissingAllele : value; };
    for (const int value : values_) {
        // Diploid values split at 10^digits_. With digits_ = 2, 409 gives 409 / 100 = 4 and 409 %
        // 100 = 9. A value below 100 gives a first allele of 0, which is coded missing. A haploid
        // value gives the same code for both alleles.
        const int first = twoAlleles_ ? value / unit : value;
        const int second = twoAlleles_ ? value % unit : value;
        allele1_.push_back(code(first));
        allele2_.push_back(code(second));
    }
}

void FstatReader::ReadIndividual(const TextLine& line, std::map<int, int>& ranks) {
    const std::vector<std::string_view> words = BlankSeparatedWords(line.text);
    // The population is checked before the word count, so a bad population number is reported even
    // on a line of the wrong length.
    const int population = SmallNumber(words.front());
    if (population < 1 || population > populations_) {
        Fail(line.number, "expected the population of an individual, a number from 1 to " +
                              std::to_string(populations_) + ", found " + Quoted(words.front()));
    }
    if (words.size() != static_cast<std::size_t>(loci_) + 1) {
        Fail(line.number, "expected the population number and " + std::to_string(loci_) +
                              " genotypes (one per locus), found " +
                              std::to_string(words.size() - 1) + " genotypes");
    }
    for (std::size_t l = 0; l < static_cast<std::size_t>(loci_); ++l)
        StoreGenotype(words[l + 1], line.number, l);
    // Ranks count from 1 within each population in file order: the third individual of population
    // 2 is named "2-3".
    const int rank = ++ranks[population];
    genotypes_.samples.push_back(
        {std::to_string(population) + "-" + std::to_string(rank), line.number});
    populationNumbers_.push_back(population);
}

ImportedGenotypes FstatReader::Read() {
    genotypes_.fileName = fileName_;
    genotypes_.formatName = "fstat";
    const std::size_t slash = fileName_.find_last_of('/');
    genotypes_.title = slash == std::string::npos ? fileName_ : fileName_.substr(slash + 1);
    ReadHeader();
    std::map<int, int> ranks;
    for (std::size_t k = static_cast<std::size_t>(loci_) + 1; k < lines_.size(); ++k)
        ReadIndividual(lines_[k], ranks);
    // This is reported at the last non-blank line, since a file with a header and names but no
    // individual has nothing after them.
    if (genotypes_.samples.empty()) {
        Fail(lines_.back().number,
             "expected one line per individual after the locus names, found the end of the file");
    }
    // Populations in ascending order of their numbers, as FSTAT counts them.
    std::map<int, int> index;
    // std::map orders its keys ascending, and only numbers that occur get an index. With np = 5
    // and individuals only in populations 2 and 5, the names are "2" and "5", with indices 0 and
    // 1.
    for (const auto& [number, count] : ranks) {
        index[number] = static_cast<int>(genotypes_.populationNames.size());
        genotypes_.populationNames.push_back(std::to_string(number));
    }
    for (const int number : populationNumbers_)
        genotypes_.populationOfSample.push_back(index[number]);
    const std::size_t n = genotypes_.samples.size();
    const std::size_t loci = static_cast<std::size_t>(loci_);
    // The split runs only after every line, since twoAlleles_ is known only then.
    SplitAlleles();
    genotypes_.ploidy = twoAlleles_ ? 2 : 1;
    genotypes_.allele1 = Table<int>(n, loci);
    genotypes_.allele2 = Table<int>(n, loci);
    // values_ was filled sample by sample and locus by locus, so the moved vectors hold n × loci
    // cells in the order of the tables just sized.
    genotypes_.allele1.cells = std::move(allele1_);
    genotypes_.allele2.cells = std::move(allele2_);
    return std::move(genotypes_);
}

} // namespace

ImportedGenotypes ParseFstatFile(std::string_view text, const std::string& fileName) {
    return FstatReader(text, fileName).Read();
}

// Returns an empty string when the text looks like an FSTAT file, else the reason. It checks for
// four header numbers, at least one population and locus, and 1 to 3 digits. It also needs enough
// lines for the names and one individual, whose line must have loci + 1 all-digit words. The
// population's range and each genotype's length are not checked.
std::string FstatMismatch(const std::vector<TextLine>& lines) {
    const std::string why = "its first line is not the four numbers np nl nu nd followed by nl "
                            "locus names and an individual's population number and genotypes";
    std::vector<std::string_view> filled;
    for (const TextLine& line : lines) {
        if (!IsBlankText(line.text))
            filled.push_back(line.text);
    }
    if (filled.empty())
        return why;
    const std::vector<std::string_view> header = BlankSeparatedWords(filled.front());
    if (header.size() != 4 || std::any_of(header.begin(), header.end(), [](std::string_view word) {
            return SmallNumber(word) < 0;
        })) {
        return why;
    }
    const int loci = SmallNumber(header[1]);
    const int digits = SmallNumber(header[3]);
    if (SmallNumber(header[0]) < 1 || loci < 1 || digits < 1 || digits > 3 ||
        filled.size() <= static_cast<std::size_t>(loci) + 1) {
        return why;
    }
    const std::vector<std::string_view> first =
        BlankSeparatedWords(filled[static_cast<std::size_t>(loci) + 1]);
    if (first.size() != static_cast<std::size_t>(loci) + 1 ||
        !std::all_of(first.begin(), first.end(), AllDigits)) {
        return why;
    }
    return {};
}

} // namespace tolmara

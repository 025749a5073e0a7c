// Genepop file: a title line; the locus names, one per line or several on a
// line separated by commas; then populations, each opened by a line "Pop"
// (any case) and holding one individual per line, "name , genotypes", where
// an individual may go on over the next lines (a token is never split).

#include "input/Importers.h"
#include "input/InputError.h"
#include "input/ListDirectedReader.h"
#include "input/TextLines.h"

#include <algorithm>
#include <cctype>

namespace tolmara {

namespace {

std::string Quoted(std::string_view text) {
    return ListDirectedReader::QuotedForMessage(text);
}

// True only when the trimmed line is exactly the three letters p, o, p in any case; "Pop 1" is an
// individual line, not a population line.
bool IsPopLine(std::string_view line) {
    const std::string_view word = TrimBlanks(line);
    return word.size() == 3 && std::tolower(static_cast<unsigned char>(word[0])) == 'p' &&
           std::tolower(static_cast<unsigned char>(word[1])) == 'o' &&
           std::tolower(static_cast<unsigned char>(word[2])) == 'p';
}

// The coding of a locus, from the width of its first token that is not all
// zeros: 2 or 3 digits per allele, one or two alleles.
struct LocusCoding {
    int width = 0; // token width, 0 until known
    int line = 0;  // where it was first seen
};

// Adds up decimal digits. Callers pass at most three digits, so the sum cannot overflow. For
// example, "015" gives 15, and "00" gives kMissingAllele.
int DigitsToCode(std::string_view digits) {
    int code = 0;
    for (const char c : digits)
        code = code * 10 + (c - '0');
    return code == 0 ? kMissingAllele : code;
}

// Reads lines in order: the title, then the locus names up to the first Pop line, then
// individuals. Alleles are gathered into flat row-major vectors and moved into the tables at the
// end.
class GenepopReader {
  public:
    GenepopReader(std::string_view text, const std::string& fileName)
        : lines_(SplitTextLines(text)), fileName_(fileName) {}

    ImportedGenotypes Read();

  private:
    std::string At(int line) const { return fileName_ + ", line " + std::to_string(line); }
    [[noreturn]] void Fail(int line, const std::string& text) const {
        throw InputError(At(line) + ": " + text);
    }
    void ReadLocusNames();
    void ReadIndividual(std::size_t& index, int population);
    void StoreGenotype(std::size_t sample, std::size_t locus, std::string_view token, int line,
                       const std::string& id);

    std::vector<TextLine> lines_;
    std::string fileName_;
    // Index of the next line to read; after ReadLocusNames it points at the first Pop line.
    std::size_t next_ = 0;
    ImportedGenotypes genotypes_;
    // One entry per locus, sized once the names are known; it records the token width fixed by the
    // first non-missing genotype.
    std::vector<LocusCoding> coding_;
    // Row-major: the cell of sample s at locus l is s * loci + l. Both vectors grow by loci
    // entries per individual.
    std::vector<int> alleles1_;
    std::vector<int> alleles2_;
};

// A line without a comma is one name, the whole trimmed line with any inner blanks. A line with
// commas holds several names, and any empty one among them is an error. The scan stops at the
// first Pop line and leaves next_ on it.
void GenepopReader::ReadLocusNames() {
    std::vector<std::string>& names = genotypes_.locusNames;
    for (; next_ < lines_.size() && !IsPopLine(lines_[next_].text); ++next_) {
        const TextLine& line = lines_[next_];
        if (IsBlankText(line.text))
            continue;
        if (line.text.find(',') == std::string_view::npos) {
            names.emplace_back(TrimBlanks(line.text));
            continue;
        }
        // A comma after the last name is a common slip, not a nameless locus.
        for (std::string& name : WithoutTrailingEmptyCells(SplitCells(line.text, ','))) {
            if (name.empty())
                Fail(line.number, "expected locus names separated by commas, found an empty name");
            names.push_back(std::move(name));
        }
    }
    // Running out of lines means no Pop line was found.
    if (next_ == lines_.size()) {
        Fail(lines_.empty() ? 1 : lines_.back().number,
             "expected a line 'Pop' before the first individual, found the end of the file");
    }
    if (names.empty())
        Fail(lines_[next_].number, "expected the locus names before the first line 'Pop'");
    coding_.assign(names.size(), {});
}

// A token must be all digits, with length 2, 3, 4 or 6, or be exactly "0". The first non-missing
// token fixes the locus width, and later ones must match it. For example, "0102" gives alleles 1
// and 2, and "102" gives 102 twice.
void GenepopReader::StoreGenotype(std::size_t sample, std::size_t locus, std::string_view token,
                                  int line, const std::string& id) {
    const std::string& name = genotypes_.locusNames[locus];
    const auto where = [&] {
        return "the genotype of " + Quoted(id) + " at locus " + Quoted(name);
    };
    const bool digitsOnly = !token.empty() && std::all_of(token.begin(), token.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    if (!digitsOnly || (token.size() != 2 && token.size() != 3 && token.size() != 4 &&
                        token.size() != 6 && token != "0")) {
        Fail(line, "expected " + where() +
                       " as digits, 2 or 3 per allele (4 or 6 digits, or 2 or 3 for a haploid "
                       "locus), found " +
                       Quoted(token));
    }
    // All-zero tokens such as "0" or "000000" are stored as missing and do not fix or check the
    // width.
    const bool allZero = token.find_first_not_of('0') == std::string_view::npos;
    const std::size_t cell = sample * genotypes_.locusNames.size() + locus;
    if (allZero) {
        alleles1_[cell] = kMissingAllele;
        alleles2_[cell] = kMissingAllele;
        return;
    }
    LocusCoding& coding = coding_[locus];
    const int width = static_cast<int>(token.size());
    if (coding.width == 0) {
        coding = {width, line};
    } else if (coding.width != width) {
        Fail(line, "expected " + where() + " with " + std::to_string(coding.width) +
                       " digits, as on line " + std::to_string(coding.line) + ", found " +
                       Quoted(token));
    }
    // Widths 4 and 6 split into two halves, for example "102110" into 102 and 110; widths 2 and 3
    // store one code in both alleles.
    if (width == 4 || width == 6) {
        const std::size_t half = token.size() / 2;
        alleles1_[cell] = DigitsToCode(token.substr(0, half));
        alleles2_[cell] = DigitsToCode(token.substr(half));
    } else {
        alleles1_[cell] = DigitsToCode(token);
        alleles2_[cell] = alleles1_[cell];
    }
}

// index is taken by reference and left on the last line used, so the loop in Read goes on after
// any continuation lines.
void GenepopReader::ReadIndividual(std::size_t& index, int population) {
    const TextLine& first = lines_[index];
    const std::size_t comma = first.text.find(',');
    if (comma == std::string_view::npos) {
        Fail(first.number, "expected an individual as 'name , genotypes' (or a line 'Pop'), "
                           "found no comma in " +
                               Quoted(TrimBlanks(first.text)));
    }
    const std::string id(TrimBlanks(first.text.substr(0, comma)));
    if (id.empty()) {
        Fail(first.number, "expected the name of the individual before the comma, found none; "
                           "samples are matched to their positions by name");
    }
    const std::size_t loci = genotypes_.locusNames.size();
    const std::size_t sample = genotypes_.samples.size();
    genotypes_.samples.push_back({id, first.number});
    genotypes_.populationOfSample.push_back(population);
    // The sample's row is added and filled with kMissingAllele before any token is parsed, so the
    // cells that StoreGenotype indexes already exist.
    alleles1_.resize(alleles1_.size() + loci, kMissingAllele);
    alleles2_.resize(alleles2_.size() + loci, kMissingAllele);

    std::size_t locus = 0;
    std::string_view rest = first.text.substr(comma + 1);
    int line = first.number;
    for (;;) {
        for (const std::string_view token : BlankSeparatedWords(rest)) {
            if (locus == loci) {
                Fail(line, "expected " + std::to_string(loci) + " genotypes for " + Quoted(id) +
                               " (one per locus), found more: " + Quoted(token));
            }
            StoreGenotype(sample, locus++, token, line, id);
        }
        if (locus == loci)
            break;
        // The genotypes go on over the next line, unless it starts another
        // individual or population.
        const std::size_t following = index + 1;
        // The next line continues this individual only when it exists, is not a Pop line, and has
        // no comma; otherwise too few genotypes were given.
        if (following == lines_.size() || IsPopLine(lines_[following].text) ||
            lines_[following].text.find(',') != std::string_view::npos) {
            Fail(line, "expected " + std::to_string(loci) + " genotypes for " + Quoted(id) +
                           " (one per locus), found " + std::to_string(locus));
        }
        index = following;
        rest = lines_[index].text;
        line = lines_[index].number;
    }
}

ImportedGenotypes GenepopReader::Read() {
    genotypes_.fileName = fileName_;
    genotypes_.formatName = "genepop";
    if (lines_.empty())
        Fail(1, "expected the title line, found the end of the file");
    genotypes_.title = std::string(lines_[0].text);
    next_ = 1;
    ReadLocusNames();

    // Stays -1 only until the first Pop line; ReadLocusNames stops at that line, so every
    // individual gets an index of 0 or more.
    int population = -1;
    std::size_t samplesAtPop = 0;
    int popLine = 0;
    // A Pop line must be followed by at least one individual before the next Pop line or the end
    // of the file.
    const auto closePopulation = [&] {
        if (population >= 0 && genotypes_.samples.size() == samplesAtPop) {
            Fail(popLine, "expected individuals after the line 'Pop', found "
                          "none: the population is empty");
        }
    };
    for (std::size_t index = next_; index < lines_.size(); ++index) {
        const TextLine& line = lines_[index];
        if (IsBlankText(line.text))
            continue;
        if (IsPopLine(line.text)) {
            closePopulation();
            ++population;
            samplesAtPop = genotypes_.samples.size();
            popLine = line.number;
            // Genepop gives populations no names, so each Pop line adds an empty name.
            genotypes_.populationNames.emplace_back();
            continue;
        }
        ReadIndividual(index, population);
    }
    closePopulation();

    // One ploidy per data set: haploid and diploid loci cannot be analysed
    // together.
    const std::size_t loci = genotypes_.locusNames.size();
    // The index of the first haploid and the first diploid locus, with loci meaning none. A locus
    // with only missing genotypes has width 0 and counts as neither.
    std::size_t haploid = loci;
    std::size_t diploid = loci;
    for (std::size_t l = 0; l < loci; ++l) {
        const int width = coding_[l].width;
        if ((width == 2 || width == 3) && haploid == loci)
            haploid = l;
        if ((width == 4 || width == 6) && diploid == loci)
            diploid = l;
    }
    if (haploid < loci && diploid < loci) {
        throw InputError(fileName_ + ": locus " + Quoted(genotypes_.locusNames[haploid]) +
                         " is haploid (line " + std::to_string(coding_[haploid].line) +
                         ") and locus " + Quoted(genotypes_.locusNames[diploid]) +
                         " diploid (line " + std::to_string(coding_[diploid].line) +
                         "); expected one ploidy for all loci");
    }
    // Ploidy 2 is chosen when no locus is haploid, including when every genotype is missing.
    genotypes_.ploidy = haploid < loci ? 1 : 2;

    const std::size_t n = genotypes_.samples.size();
    genotypes_.allele1 = Table<int>(n, loci);
    genotypes_.allele2 = Table<int>(n, loci);
    // Each individual added exactly loci cells, so both vectors hold n * loci values, matching the
    // tables.
    genotypes_.allele1.cells = std::move(alleles1_);
    genotypes_.allele2.cells = std::move(alleles2_);
    return std::move(genotypes_);
}

} // namespace

ImportedGenotypes ParseGenepopFile(std::string_view text, const std::string& fileName) {
    return GenepopReader(text, fileName).Read();
}

} // namespace tolmara

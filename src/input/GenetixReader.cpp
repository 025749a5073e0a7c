// GENETIX data file (.gtx): the number of loci and the number of
// populations on the first two lines (text after the number is ignored:
// files written on Windows put paths there); per locus its name on one line
// and, on the next, the number of its alleles followed by their 3-digit
// codes; per population its name, its number of individuals and one line
// per individual: the name (the first 10 characters) and one 6-digit
// genotype per locus, two 3-digit codes, 000 for a missing allele.

#include "input/Importers.h"
#include "input/InputError.h"
#include "input/ListDirectedReader.h"
#include "input/TextLines.h"

#include <algorithm>
#include <map>
#include <set>

namespace tolmara {

namespace {

std::string Quoted(std::string_view text) {
    return ListDirectedReader::QuotedForMessage(text);
}

// False on an empty string as well as on any non-digit.
bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Does no overflow check; callers first limit the text to at most 7 digits.
int DigitsValue(std::string_view digits) {
    int value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

constexpr std::size_t kNameWidth = 10;
// Upper limit for the loci, population and individual counts.
constexpr int kLargestCount = 1000000;

class GenetixReader {
  public:
    // Blank lines are dropped here, so counts in the file refer to non-blank lines, while each
    // TextLine keeps its original number for messages.
    GenetixReader(std::string_view text, const std::string& fileName) : fileName_(fileName) {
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
    // Hands out lines in order. At the end of the file it reports what was expected, at the number
    // of the last non-blank line.
    const TextLine& Next(const std::string& what) {
        if (next_ >= lines_.size()) {
            const int last = lines_.empty() ? 1 : lines_.back().number;
            Fail(last, "expected " + what + ", found the end of the file");
        }
        return lines_[next_++];
    }
    // The whole number that opens the next line; the rest is ignored.
    int LeadingCount(const std::string& what, int least);
    void ReadLocus(std::size_t locus);
    void ReadIndividual(int population);

    std::string fileName_;
    std::vector<TextLine> lines_;
    std::size_t next_ = 0;
    ImportedGenotypes genotypes_;
    // A set, so a code listed twice in the same locus line is kept once.
    std::vector<std::set<int>> alleles_; // the codes each locus lists
    // Row-major like the tables: each individual appends one code per locus, in locus order.
    std::vector<int> allele1_;
    std::vector<int> allele2_;
};

// Only the first word counts, and it must be at most 7 digits, so DigitsValue cannot overflow
// before the range check. For example, "12 C:\data" gives 12.
int GenetixReader::LeadingCount(const std::string& what, int least) {
    const TextLine& line = Next(what);
    const std::vector<std::string_view> words = BlankSeparatedWords(line.text);
    if (!AllDigits(words.front()) || words.front().size() > 7 ||
        DigitsValue(words.front()) < least || DigitsValue(words.front()) > kLargestCount) {
        Fail(line.number, "expected " + what + " (a whole number of at least " +
                              std::to_string(least) + "), found " + Quoted(words.front()));
    }
    return DigitsValue(words.front());
}

// Reads two lines per locus: the name, then the allele count followed by exactly that many codes
// of up to 3 digits each. For example, "3 100 102 104" lists three codes.
void GenetixReader::ReadLocus(std::size_t locus) {
    genotypes_.locusNames.emplace_back(
        TrimBlanks(Next("the name of locus " + std::to_string(locus + 1)).text));
    const std::string& name = genotypes_.locusNames.back();
    const TextLine& line = Next("the alleles of locus " + Quoted(name));
    const std::vector<std::string_view> words = BlankSeparatedWords(line.text);
    const std::string expected =
        "the number of alleles of locus " + Quoted(name) + " followed by their 3-digit codes";
    if (!AllDigits(words.front()) || words.front().size() > 3)
        Fail(line.number, "expected " + expected + ", found " + Quoted(words.front()));
    const std::size_t count = static_cast<std::size_t>(DigitsValue(words.front()));
    if (words.size() != count + 1) {
        Fail(line.number, "expected " + expected + ": " + std::to_string(count) +
                              " codes announced, " + std::to_string(words.size() - 1) + " found");
    }
    std::set<int>& codes = alleles_.emplace_back();
    for (std::size_t a = 1; a <= count; ++a) {
        if (!AllDigits(words[a]) || words[a].size() > 3)
            Fail(line.number, "expected " + expected + ", found " + Quoted(words[a]));
        codes.insert(DigitsValue(words[a]));
    }
}

// When the line has exactly loci + 1 words, the first word is the name, whatever its length.
// Otherwise the first 10 characters are the name field, and the genotypes are read after it.
void GenetixReader::ReadIndividual(int population) {
    const std::size_t loci = genotypes_.locusNames.size();
    const TextLine& line =
        Next("an individual of population " +
             Quoted(genotypes_.populationNames[static_cast<std::size_t>(population)]));
    // The name is the first 10 characters; a longer name that runs into the
    // genotypes is taken up to its first blank after them.
    std::vector<std::string_view> words = BlankSeparatedWords(line.text);
    std::string id;
    if (words.size() == loci + 1) {
        id = std::string(words.front());
        words.erase(words.begin());
    } else {
        const std::string_view text = line.text;
        id = std::string(TrimBlanks(text.substr(0, std::min(kNameWidth, text.size()))));
        words = BlankSeparatedWords(text.substr(std::min(kNameWidth, text.size())));
    }
    if (words.size() != loci) {
        Fail(line.number, "expected the name of an individual (10 characters) and " +
                              std::to_string(loci) + " genotypes (one per locus), found " +
                              std::to_string(words.size()) + " genotypes");
    }
    for (std::size_t l = 0; l < loci; ++l) {
        const std::string_view token = words[l];
        if (!AllDigits(token) || token.size() != 6) {
            Fail(line.number, "expected the genotype of " + Quoted(id) + " at locus " +
                                  Quoted(genotypes_.locusNames[l]) +
                                  " as 6 digits (two 3-digit alleles, 000000 missing), found " +
                                  Quoted(token));
        }
        // Each 6-digit token is split into two 3-digit codes. 000 is stored as missing; any other
        // code must be one that the locus line listed.
        for (int k = 0; k < 2; ++k) {
            const std::string_view digits = token.substr(3 * static_cast<std::size_t>(k), 3);
            const int code = DigitsValue(digits);
            if (code != 0 && alleles_[l].count(code) == 0) {
                Fail(line.number, "the genotype " + Quoted(token) + " of " + Quoted(id) +
                                      " at locus " + Quoted(genotypes_.locusNames[l]) +
                                      " has the allele " + std::string(digits) +
                                      ", which the locus does not list");
            }
            (k == 0 ? allele1_ : allele2_).push_back(code == 0 ? kMissingAllele : code);
        }
    }
    genotypes_.samples.push_back({id, line.number});
    genotypes_.populationOfSample.push_back(population);
}

ImportedGenotypes GenetixReader::Read() {
    genotypes_.fileName = fileName_;
    genotypes_.formatName = "genetix";
    const std::size_t slash = fileName_.find_last_of('/');
    // The title is the file name after its last '/'.
    genotypes_.title = slash == std::string::npos ? fileName_ : fileName_.substr(slash + 1);
    const int loci = LeadingCount("the number of loci", 1);
    const int populations = LeadingCount("the number of populations", 1);
    for (int l = 0; l < loci; ++l)
        ReadLocus(static_cast<std::size_t>(l));
    // Blocks of the same name are one population, as other readers of the
    // format take them.
    std::map<std::string, int, std::less<>> byName;
    for (int p = 0; p < populations; ++p) {
        const std::string name(
            TrimBlanks(Next("the name of population " + std::to_string(p + 1)).text));
        // For a repeated name, where points at the entry already stored, so the new block's
        // individuals get the first block's index.
        const auto [where, added] =
            byName.emplace(name, static_cast<int>(genotypes_.populationNames.size()));
        if (added) {
            genotypes_.populationNames.push_back(name);
        } else {
            genotypes_.notes.push_back("population " + Quoted(name) +
                                       " has more than one block of individuals; they were read "
                                       "as one population");
        }
        const int individuals =
            LeadingCount("the number of individuals of population " + Quoted(name), 1);
        for (int i = 0; i < individuals; ++i)
            ReadIndividual(where->second);
    }
    // Any non-blank line left after the announced populations is an error.
    if (next_ < lines_.size()) {
        Fail(lines_[next_].number, "expected the end of the file after the " +
                                       std::to_string(populations) +
                                       " populations that line 2 announces, found " +
                                       Quoted(TrimBlanks(lines_[next_].text)));
    }
    const std::size_t n = genotypes_.samples.size();
    genotypes_.allele1 = Table<int>(n, static_cast<std::size_t>(loci));
    genotypes_.allele2 = Table<int>(n, static_cast<std::size_t>(loci));
    genotypes_.allele1.cells = std::move(allele1_);
    genotypes_.allele2.cells = std::move(allele2_);
    return std::move(genotypes_);
}

} // namespace

ImportedGenotypes ParseGenetixFile(std::string_view text, const std::string& fileName) {
    return GenetixReader(text, fileName).Read();
}

// Returns an empty string when the first four non-blank lines look like a GENETIX file, otherwise
// a reason why they do not. The lines must be two numbers, a locus name, then an allele count
// followed by that many codes of up to 3 digits.
std::string GenetixMismatch(const std::vector<TextLine>& lines) {
    std::vector<std::string_view> filled;
    for (const TextLine& line : lines) {
        if (!IsBlankText(line.text))
            filled.push_back(line.text);
        if (filled.size() == 4)
            break;
    }
    const auto opensWithNumber = [&](std::size_t k) {
        // Only non-blank lines are kept in filled, so each one has a first word.
        return k < filled.size() && AllDigits(BlankSeparatedWords(filled[k]).front());
    };
    if (filled.size() == 4 && opensWithNumber(0) && opensWithNumber(1)) {
        const std::vector<std::string_view> alleles = BlankSeparatedWords(filled[3]);
        const bool codes = std::all_of(alleles.begin(), alleles.end(), [](std::string_view word) {
            return AllDigits(word) && word.size() <= 3;
        });
        // The count must also have at most 3 digits and equal the number of codes after it. For
        // example, "2 100 102" matches, while "3 100 102" does not.
        if (codes && alleles.front().size() <= 3 &&
            static_cast<std::size_t>(DigitsValue(alleles.front())) + 1 == alleles.size()) {
            return {};
        }
    }
    return "its first lines are not the numbers of loci and populations, a locus name and its "
           "number of alleles followed by their codes";
}

} // namespace tolmara
